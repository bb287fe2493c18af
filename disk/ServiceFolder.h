#pragma once
// The folders and settings the GUI and the service share: the environment as the program
// reads it, the service data folder where the change files lie, and the service's
// configuration as the service manager records it.
#include <cstdint>
#include <string>

// The variable's value; empty when it is unset.
std::wstring getEnv(const std::wstring& name);

// Sets path to ALLUSERSPROFILE + "\Brelvox\Kestrix\Service" (without the variable, the
// relative "Brelvox\Kestrix\Service") and creates it with every missing parent. True when
// something exists there afterwards (not changed when it did); false when creating failed.
bool serviceDataFolder(std::wstring& path);

// The configuration of the service "QkQelService". The service manager is opened with connect
// rights only, so every account sees it. True when both queries succeeded; false with the
// last error set otherwise (ERROR_SERVICE_DOES_NOT_EXIST when it is not installed). Display
// name, group and dependencies (up to the first NUL) and description are set only when the
// record has them.
bool queryServiceConfig(std::uint32_t& startType, std::uint32_t& errorControl, std::wstring& binaryPath,
                        std::wstring& displayName, std::wstring& accountName, std::wstring& loadOrderGroup,
                        std::wstring& dependencies, std::wstring& description);
