/*
 * Supplies the built-in junk-file list: each entry pairs a file-name mask using * and ? wildcards
 * with a short description of what such a file usually is. The table is one constant array with
 * static storage, and DefaultJunkPatterns hands out a span over it, so every caller reads the same
 * entries for the whole run and never owns or frees them.
 */
#include "frame/junkpatterns.h"

#include <iterator>

namespace vtl {

namespace {

// Entries stay in the order listed, which is not alphabetical, so a caller that needs sorted
// patterns must sort its own copy.
constexpr JunkPattern kPatterns[] = {
    {L"*.---", L"Backup copy left by a setup program"},
    {L"*.??~", L"Backup copy made by an editor"},
    {L"*._mp", L"Temporary file"},
    {L"*.bak", L"Backup copy"},
    {L"*.bsc", L"Source browser data of a compiler"},
    {L"*.chk", L"File fragment saved by a disk check"},
    {L"*.dmp", L"Memory dump"},
    {L"*.ftg", L"Help full-text search list"},
    {L"*.fts", L"Help full-text search index"},
    {L"*.gid", L"Help index cache"},
    {L"*.ilc", L"Incremental linker data"},
    {L"*.ild", L"Incremental linker data"},
    {L"*.ilf", L"Incremental linker data"},
    {L"*.ilk", L"Incremental linker data"},
    {L"*.ils", L"Incremental linker data"},
    {L"*.old", L"Old copy of a file"},
    {L"*.pch", L"Precompiled header"},
    {L"*.pdb", L"Debug symbols"},
    {L"*.tds", L"Debug symbol table"},
    {L"*.tmp", L"Temporary file"},
    {L"~*.*", L"Temporary file"},
    {L"*.err", L"Error log"},
    {L"*.cpy", L"Copy of a file"},
    {L"*.$$$", L"Temporary file"},
    {L"*.MS", L"Temporary file left by a setup program"},
    {L"*.wbk", L"Backup copy made by a word processor"},
    {L"*.dd_", L"Leftover setup file"},
    {L"*._detmp", L"Temporary file"},
    {L"0*.nch", L"Mail and news cache file"},
    {L"*.~*", L"Backup copy"},
    {L"bootlog.prv", L"Log of an earlier start"},
    {L"modemet.txt", L"Modem detection log"},
    {L"mscreate.dir", L"Empty marker left by an installer"},
    {L"suhdlog.dat", L"Hardware detection log of setup"},
    {L"system.1st", L"Registry copy made at first setup"},
    {L"ws_ftp.log", L"Transfer log of an FTP program"},
};

// Holds the table to exactly 36 entries, the count the header promises; adding or removing a
// pattern breaks the build until both agree.
static_assert(std::size(kPatterns) == 36);

}  // namespace

std::span<const JunkPattern> DefaultJunkPatterns() { return kPatterns; }

}  // namespace vtl
