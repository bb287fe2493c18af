/*
 * Finds and creates a shared data folder and reads a service's recorded configuration. The folder
 * path comes from an environment variable and is built from the top down, parents first. The
 * configuration is read with two queries that each run twice, once for the size and once for the
 * data; handles close themselves on every return.
 */
#include "disk/ServiceFolder.h"

#include <memory>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/drives/Environment.h"
#include "platform/files/Files.h"
#include "platform/services/ServiceManager.h"

namespace {

// Creates each missing folder of the path in turn.
bool createFolders(const std::wstring& path) {
  // Anything that exists under this name ends the recursion, a file as well as a folder.
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const std::size_t cut = path.find_last_of(L"\\/");
  // Stops at a drive root: for "C:\Data" the last separator is at 2 and the character before it is
  // a colon, so no attempt is made to create "C:". A separator at 0 has no parent to create
  // either.
  if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L':') {
    if (!createFolders(path.substr(0, cut))) return false;
  }
  // Another process may create the folder between the check above and this call, so finding it
  // there counts as success.
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// unique_ptr does not call this for a null handle, so a failed open needs no special case.
struct ServiceHandleCloser {
  void operator()(ServiceHandleData* handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<ServiceHandleData, ServiceHandleCloser>;

// Sizes the buffer with a first call that must fail with ERROR_INSUFFICIENT_BUFFER.
template <class Query>
bool sizedQuery(std::vector<BYTE>& buffer, Query query) {
  DWORD needed = 0;
  if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  // The size is in bytes and covers the strings as well as the structure, because the service
  // manager stores them behind it in the same buffer.
  buffer.assign(needed, 0);
  // If the record grew since the first call, this one fails and the caller gets false; there is no
  // retry.
  return query(buffer.data(), needed, &needed) != FALSE;
}

}  // namespace

std::wstring getEnv(const std::wstring& name) {
  // A variable that is unset and one that is set but empty give the same result.
  std::wstring value;
  return environmentVariable(name, value) ? value : std::wstring();
}

bool serviceDataFolder(std::wstring& path) {
  try {
    const std::wstring base = getEnv(L"ALLUSERSPROFILE");
    path = base.empty() ? L"Brelvox\\Kestrix\\Service" : base + L"\\Brelvox\\Kestrix\\Service";
    return createFolders(path);
  } catch (...) {
    // Turns a failed string allocation into false, so callers need no handler.
    return false;
  }
}

bool queryServiceConfig(std::uint32_t& startType, std::uint32_t& errorControl, std::wstring& binaryPath,
                        std::wstring& displayName, std::wstring& accountName, std::wstring& loadOrderGroup,
                        std::wstring& dependencies, std::wstring& description) {
  const ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) return false;
  const ServiceHandle service(OpenServiceW(manager.get(), L"QkQelService", SERVICE_QUERY_CONFIG));
  if (!service) return false;
  // The string pointers read below point into these buffers, which must live until the texts are
  // copied.
  std::vector<BYTE> config, extra;
  if (!sizedQuery(config, [&](BYTE* b, DWORD n, DWORD* need) {
        return QueryServiceConfigW(service.get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(b), n, need);
      }))
    return false;
  if (!sizedQuery(extra, [&](BYTE* b, DWORD n, DWORD* need) {
        return QueryServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, b, n, need);
      }))
    return false;
  const auto* c = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(config.data());
  startType = c->dwStartType;
  errorControl = c->dwErrorControl;
  // Path and account are emptied when the record has none, while the texts tested with if keep
  // what the caller passed in.
  binaryPath = c->lpBinaryPathName != nullptr ? c->lpBinaryPathName : L"";
  accountName = c->lpServiceStartName != nullptr ? c->lpServiceStartName : L"";
  if (c->lpDisplayName != nullptr) displayName = c->lpDisplayName;
  if (c->lpLoadOrderGroup != nullptr) loadOrderGroup = c->lpLoadOrderGroup;
  if (c->lpDependencies != nullptr) dependencies = c->lpDependencies;
  const auto* d = reinterpret_cast<const SERVICE_DESCRIPTIONW*>(extra.data());
  if (d->lpDescription != nullptr) description = d->lpDescription;
  return true;
}
