#pragma once
// The name of a remote machine as the user types it: a Performance Co-Pilot host
// string, checked here before anything is looked up.
//
//   [pcp: | pcps:][//] host [:port[,port...]] [@proxy[:port]] [?attribute[=value][&...]]
//
// host is a name, a dotted IPv4 address or a bracketed IPv6 address (with its %scope where
// needed). A host made of digits and dots only is an address and must be a valid one, so a
// mistyped address is never sent to a name server. Ports run from 1 to 65535. Attributes
// (username, password, method, secure, container, ...) go to PCP unchanged.
//
// Attributes are read as libpcp reads them: separated by '&' alone (a ',' belongs to the value),
// ended by the first '/', an attribute's name is what comes before its last '=' and is compared
// exactly, its value is percent-decoded by libpcp (which refuses the host string for a '%' not
// followed by two hexadecimal digits in the value of an attribute it knows), and a later
// attribute of a name replaces an earlier one.
//
// Credentials: the password attribute ("password" or "pass") is the only credential a host
// string can carry. WithoutCredentials removes it whole, and every name that is stored or shown
// is that form. Nothing here keeps a copy of the text it is given.

#include <string>
#include <string_view>

struct MachineSpec {
    std::string host;          // as it is looked up: brackets and scheme removed
    bool hasUser = false;      // a user name is given ("user" or "username")
    bool hasPassword = false;  // a password is given, possibly empty
    bool needsNoPassword = false;  // the method logs in without one (gssapi)
};

// The typed name without its surrounding blanks: done once, before anything else sees it.
std::string_view TrimMachineName(std::string_view typed);

// False when the host string is not of the form above (a bad address). Blanks around it make
// it bad: trim first.
bool ParseMachineSpec(std::string_view target, MachineSpec& parsed);

// The host string with every password attribute removed whole (and its '?' when nothing is
// left), and with anything from a '/' in the attributes on, which libpcp ignores.
std::string WithoutCredentials(std::string_view target);

// The machine's name followed by its own host name in parentheses, "rb (remotebox)"; the name
// alone while the host name is unknown (empty) or is that name already.
std::string WithHostName(std::string_view name, std::string_view hostName);

// Whether the name typed into the machine box means this machine: empty or blank, or this
// computer's name without regard to case, with or without two leading backslashes.
bool NamesLocalMachine(std::string_view typed, std::string_view computerName);
