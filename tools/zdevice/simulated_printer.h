// What the simulated printer answers (zdevice): the SNMP agent's configuration and the descriptions
// its web-service client and device-communication library read (the formats are those of
// standins/qrvx/qrvx_client.cpp and standins/bdc/bdc_device.cpp).
#pragma once
#include <string>
#include <vector>

namespace zdevice {

// The model's own SNMP read community, which a new printer asks with.
constexpr char kModelCommunity[] = "vqmrtx";

// snmpd.conf lines of a TL8810 as the default model knows it: machine 1, 512 MB, a hard disk, trays 2
// and 3, duplex, output tray 1, the four toners and the waste box, two overlays and two profiles; it
// answers `community` from loopback only.
std::string AgentConfig(const std::string& community);

// How the device authenticates its users, as its web service reports it.
enum class AuthMode { kInterim, kDevice, kServer, kNone };
// The word of a mode on zdevice's command line, and back (false for no such word).
const char* AuthWord(AuthMode mode);
bool ParseAuth(const std::string& word, AuthMode& mode);

// The web service: its authentication capability with two servers, the users and departments it
// takes, the interim server's login form and the values a login through it must carry, the device
// key, two header and footer entries and the overlays and forms it holds.
std::string WebServiceDescription(AuthMode mode);
// The device-communication library's device: its identifier, accessories, trays and their stock,
// entry paper names, paper profiles, custom papers and full-bleed support.
std::string DeviceCommunicationDescription();

// The installed options the device has that its device-communication library does not report (the
// memory size, told over SNMP only): option and value names of the model-data file, stored for the
// printer as an administrator's choice on its Configure page is stored.
struct OptionChoice {
    std::string option, value;
};
std::vector<OptionChoice> UnreportedOptionChoices();

// The agent's process is gone, or only waits to be reaped (what stop waits for, and tests check).
bool ProcessGone(long pid);

}  // namespace zdevice
