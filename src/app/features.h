#pragma once
// The features of the main window, in the order their work is offered: each is one line
// in features.cpp.
namespace vtl {
class TfrmMain;
void AddFeatures(TfrmMain& main);
}  // namespace vtl
