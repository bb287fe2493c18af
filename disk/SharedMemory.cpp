#include "disk/SharedMemory.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include "framework/TextConversion.h"
#include "lowlevel/SecurityAttributes.h"
#include "platform/Files.h"
#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SharedBlockLock.h"

namespace bip = boost::interprocess;

namespace {

std::wstring libraryMessage(const std::exception& e) {
  try {
    return utf8ToWide(e.what());
  } catch (...) {
    return L"Shared memory error";
  }
}

}  // namespace

std::wstring systemErrorText(std::uint32_t code) {
  std::string text;
  if (!win32ErrorMessage(code, text)) return L"Error " + std::to_wstring(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return utf8ToWide(text);
}

SharedMemory::SharedMemory(std::string name) : name_(std::move(name)) {}

SharedMemory::~SharedMemory() { release(); }

int SharedMemory::descriptor() const { return file_ && base_ != nullptr ? file_->get_mapping_handle().handle : -1; }

std::wstring SharedMemory::backingFile(const std::string& name) {
  RegistryKey folders(RegistryRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  std::wstring common;
  folders.QueryValue(L"Common AppData", common);
  return common + L"\\Brelvox\\Shared\\" + std::wstring(name.begin(), name.end());
}

bool SharedMemory::open(std::wstring& error) {
  release();
  return map(backingFile(name_), error);
}

bool SharedMemory::open_or_create(std::wstring& error) {
  release();
  pfz::low::securityattributes attributes;
  attributes.addWorld();
  attributes.addAdministrators();
  attributes.addLocalSystem();
  attributes.create();
  const std::wstring file = backingFile(name_);
  const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    attributes.get(), OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = systemErrorText(GetLastError());
    return false;
  }
  LARGE_INTEGER size{};
  size.QuadPart = static_cast<LONGLONG>(blockSize);
  const bool sized = SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
  const DWORD sizeError = GetLastError();
  CloseHandle(handle);
  if (!sized) {
    error = systemErrorText(sizeError);
    return false;
  }
  return map(file, error);
}

bool SharedMemory::map(const std::wstring& file, std::wstring& error) {
  std::string host;
  if (!toHostPath(file, host)) {
    error = systemErrorText(GetLastError());
    return false;
  }
  try {
    file_ = std::make_unique<bip::file_mapping>(host.c_str(), bip::read_write);
    mapping_ = std::make_unique<bip::mapped_region>(*file_, bip::read_write);
    if (mapping_->get_address() == nullptr) {
      release();
      error = L"Failed to create mapped_region";
      return false;
    }
    if (!markBlockFileMapped(file_->get_mapping_handle().handle)) {
      const DWORD code = GetLastError();
      release();
      error = systemErrorText(code);
      return false;
    }
    base_ = mapping_->get_address();
    return true;
  } catch (const std::exception& e) {
    release();
    error = libraryMessage(e);
    return false;
  }
}

void SharedMemory::release() noexcept {
  base_ = nullptr;
  mapping_.reset();
  file_.reset();
}
