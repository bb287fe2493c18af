#pragma once
// Start at boot through systemd. Where the host runs systemd (/run/systemd/system exists),
// while an automatic service exists the unit "kestrix-services.service" is installed and
// enabled: a oneshot unit that runs the manager's helper program, "kestrix-services start"
// (every automatic service) at boot and "kestrix-services shutdown" (the shutdown control to
// each running service, waiting until it has stopped) when the system stops, with the system
// root and drive map of the process that created the service. When the last automatic
// service goes, the unit is disabled and removed. Elsewhere nothing happens.
// KESTRIX_SYSTEMD_FOLDER, when set, replaces /run/systemd/system in that test (tests of the
// programs set it to a missing folder, so they never touch the host's units).
#include <string>
#include <vector>

// The services with a record, and those of them with automatic start not marked for deletion.
std::vector<std::wstring> installedServices();
std::vector<std::wstring> automaticServices();

// Brings the unit in line with the automatic services; false when systemctl or the unit file
// failed.
bool updateBootUnit();
// The unit's text for this process's environment; empty when a value cannot be written in it.
std::string bootUnitText();

struct ServiceBootHost {
  std::string systemdFolder = "/run/systemd/system";  // present where systemd runs
  std::string unitFolder = "/etc/systemd/system";
  std::string systemctl = "/bin/systemctl";
  std::string helper;  // empty: kestrix-services beside the running program
};
void setServiceBootHostForTests(const ServiceBootHost& host);
