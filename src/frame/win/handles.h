/*
 * Wraps raw Win32 handles, COM interface pointers and CoTaskMem blocks in move-only owners.
 * UniqueHandle takes a traits type that gives the handle type, its "none" value and the function
 * that frees it, so one template serves handles with different sentinels and closing calls. ComPtr
 * releases one reference, CoTaskMem frees with CoTaskMemFree, and ComInit pairs OleInitialize with
 * OleUninitialize over its lifetime.
 */
#pragma once
// Thin, non-copyable owners for the Win32 handles the program holds. Each closes its
// handle exactly once; moving transfers ownership.
#include <windows.h>
#include <objbase.h>
#include <utility>

namespace vtl::win {

template <typename Traits>
class UniqueHandle {
public:
  using handle_type = typename Traits::type;
  UniqueHandle() noexcept = default;
  explicit UniqueHandle(handle_type h) noexcept : h_(h) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  // The source is left holding the traits' none value, so its destructor closes nothing.
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Traits::invalid())) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    // Self-move does nothing; otherwise reset closes the current handle before taking the other's.
    if (this != &o) reset(std::exchange(o.h_, Traits::invalid()));
    return *this;
  }
  ~UniqueHandle() { reset(); }

  handle_type get() const noexcept { return h_; }
  // The test compares with the traits' own sentinel, so it matches both CreateFile-style
  // (INVALID_HANDLE_VALUE) and NULL-style handles.
  explicit operator bool() const noexcept { return h_ != Traits::invalid(); }
  // Closes any held handle before handing out the slot as an out-parameter, as in
  // RegOpenKeyExW(..., key.put()), so reusing a wrapper does not leak its previous handle.
  handle_type* put() noexcept { reset(); return &h_; }
  // The handle goes to the caller without being closed, and the wrapper is left empty.
  handle_type release() noexcept { return std::exchange(h_, Traits::invalid()); }
  void reset(handle_type h = Traits::invalid()) noexcept {
    if (h_ != Traits::invalid()) Traits::close(h_);
    h_ = h;
  }

private:
  handle_type h_ = Traits::invalid();
};

struct FileHandleTraits {  // CreateFile: INVALID_HANDLE_VALUE means none
  using type = HANDLE;
  static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(type h) noexcept { ::CloseHandle(h); }
};
struct KernelHandleTraits {  // process, thread, event, mapping: NULL means none
  using type = HANDLE;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { ::CloseHandle(h); }
};
// FindFirstFileW reports failure with INVALID_HANDLE_VALUE, and its handle is closed with
// FindClose, not CloseHandle.
struct FindHandleTraits {
  using type = HANDLE;
  static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(type h) noexcept { ::FindClose(h); }
};
struct RegKeyTraits {
  using type = HKEY;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { ::RegCloseKey(h); }
};
struct LocalMemTraits {
  using type = HLOCAL;
  static type invalid() noexcept { return nullptr; }
  static void close(type h) noexcept { ::LocalFree(h); }
};

using FileHandle = UniqueHandle<FileHandleTraits>;
using KernelHandle = UniqueHandle<KernelHandleTraits>;
using FindHandle = UniqueHandle<FindHandleTraits>;
using RegKey = UniqueHandle<RegKeyTraits>;
using LocalMem = UniqueHandle<LocalMemTraits>;

// Owner of one COM interface pointer.
template <typename T>
class ComPtr {
public:
  ComPtr() noexcept = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& o) noexcept {
    // The held pointer is released before taking the other's; no AddRef happens, because the
    // reference moves.
    if (this != &o) { reset(); p_ = std::exchange(o.p_, nullptr); }
    return *this;
  }
  ~ComPtr() { reset(); }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Releases any held interface so a factory such as CoCreateInstance writes into an empty slot;
  // put_void gives the same slot as void** for calls that take an IID.
  T** put() noexcept { reset(); return &p_; }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
  // Releases one reference and nulls the pointer, so a second reset does nothing.
  void reset() noexcept { if (p_) { p_->Release(); p_ = nullptr; } }

private:
  T* p_ = nullptr;
};

// Frees a shell item identifier list (or any CoTaskMem block) at scope end.
template <typename T>
class CoTaskMem {
public:
  CoTaskMem() noexcept = default;
  explicit CoTaskMem(T* p) noexcept : p_(p) {}
  CoTaskMem(const CoTaskMem&) = delete;
  CoTaskMem& operator=(const CoTaskMem&) = delete;
  CoTaskMem(CoTaskMem&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // CoTaskMemFree accepts null, so an empty owner frees nothing.
  ~CoTaskMem() { ::CoTaskMemFree(p_); }
  T* get() const noexcept { return p_; }
  T** put() noexcept { ::CoTaskMemFree(p_); p_ = nullptr; return &p_; }

private:
  T* p_ = nullptr;
};

// Keeps COM initialised for the lifetime of the object (apartment-threaded, as the
// shell objects we use require).
class ComInit {
public:
  // S_FALSE, meaning this thread was already initialised, counts as success and also needs its
  // matching OleUninitialize; a failed call is not balanced.
  ComInit() noexcept : ok_(SUCCEEDED(::OleInitialize(nullptr))) {}
  ~ComInit() { if (ok_) ::OleUninitialize(); }
  ComInit(const ComInit&) = delete;
  ComInit& operator=(const ComInit&) = delete;

private:
  bool ok_;
};

}  // namespace vtl::win
