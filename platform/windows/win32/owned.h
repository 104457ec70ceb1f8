// Owning holders for Win32 handles: each closes its handle with the call Windows pairs with it.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace platform::windows {

struct KernelHandleClose {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
struct RegistryKeyClose {
  void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
struct IconDestroy {
  void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
struct GdiObjectDelete {
  void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
struct DeviceContextDelete {
  void operator()(HDC dc) const noexcept { DeleteDC(dc); }
};

// The handle types are pointers to opaque structs, so each holder is a unique_ptr of the pointee.
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, KernelHandleClose>;
using OwnedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyClose>;
using OwnedIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroy>;
using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDelete>;
using OwnedDeviceContext = std::unique_ptr<std::remove_pointer_t<HDC>, DeviceContextDelete>;

}  // namespace platform::windows
