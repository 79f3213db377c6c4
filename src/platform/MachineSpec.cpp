#include "platform/MachineSpec.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace {

constexpr size_t kMaxHostName = 253;

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsPort(std::string_view text)
{
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

bool ArePorts(std::string_view list)
{
    while (true) {
        const size_t comma = list.find(',');
        if (!IsPort(list.substr(0, comma)))
            return false;
        if (comma == std::string_view::npos)
            return true;
        list.remove_prefix(comma + 1);
    }
}

bool IsAddressOrName(std::string_view host)
{
    if (host.empty() || host.size() > kMaxHostName)
        return false;
    if (std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; })) {
        in_addr address{};
        return inet_pton(AF_INET, std::string(host).c_str(), &address) == 1;
    }
    const bool allowed = std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_';
    });
    return allowed && host.front() != '-' && host.front() != '.' && host.find("..") == std::string_view::npos;
}

bool IsBracketedAddress(std::string_view host)
{
    if (host.size() < 3 || host.front() != '[' || host.back() != ']')
        return false;
    std::string_view inside = host.substr(1, host.size() - 2);
    inside = inside.substr(0, inside.find('%'));
    in6_addr address{};
    return inet_pton(AF_INET6, std::string(inside).c_str(), &address) == 1;
}

// "host[:ports]" with host a name, an IPv4 address or a bracketed IPv6 address.
bool ParseHostAndPorts(std::string_view text, std::string* host)
{
    size_t hostEnd = text.find(':');
    if (text.starts_with('[')) {
        hostEnd = text.find(']');
        if (hostEnd == std::string_view::npos)
            return false;
        ++hostEnd;
        if (hostEnd < text.size() && text[hostEnd] != ':')
            return false;
    }
    const std::string_view name = text.substr(0, std::min(hostEnd, text.size()));
    if (hostEnd < text.size() && !ArePorts(text.substr(hostEnd + 1)))
        return false;
    if (name.starts_with('[')) {
        if (!IsBracketedAddress(name))
            return false;
        if (host)
            *host = std::string(name.substr(1, name.size() - 2));
        return true;
    }
    if (!IsAddressOrName(name))
        return false;
    if (host)
        *host = std::string(name);
    return true;
}

std::string_view WithoutScheme(std::string_view target, bool& valid)
{
    valid = true;
    const size_t scheme = target.find("://");
    if (scheme == std::string_view::npos)
        return target;
    const std::string_view name = target.substr(0, scheme);
    valid = EqualsIgnoringCase(name, "pcp") || EqualsIgnoringCase(name, "pcps");
    return target.substr(scheme + 3);
}

bool IsPasswordAttribute(std::string_view attribute)
{
    const std::string_view key = Trimmed(attribute.substr(0, attribute.find('=')));
    return EqualsIgnoringCase(key, "password") || EqualsIgnoringCase(key, "pass");
}

}  // namespace

bool ParseMachineSpec(std::string_view target, MachineSpec& parsed)
{
    bool validScheme = false;
    std::string_view rest = WithoutScheme(Trimmed(target), validScheme);
    if (!validScheme)
        return false;
    rest = rest.substr(0, rest.find('?'));
    const size_t at = rest.find('@');
    if (at != std::string_view::npos && !ParseHostAndPorts(rest.substr(at + 1), nullptr))
        return false;
    return ParseHostAndPorts(rest.substr(0, at), &parsed.host);
}

std::string WithoutCredentials(std::string_view target)
{
    const size_t question = target.find('?');
    if (question == std::string_view::npos)
        return std::string(target);
    std::string result(target.substr(0, question));
    std::string attributes;
    std::string_view rest = target.substr(question + 1);
    char separator = '\0';  // the one in front of the attribute being looked at
    while (true) {
        const size_t end = rest.find_first_of("&,");
        const std::string_view attribute = rest.substr(0, end);
        if (!IsPasswordAttribute(attribute)) {
            if (!attributes.empty() && separator != '\0')
                attributes += separator;
            attributes += attribute;
        }
        if (end == std::string_view::npos)
            break;
        separator = rest[end];
        rest.remove_prefix(end + 1);
    }
    if (!attributes.empty())
        result += '?' + attributes;
    return result;
}

bool NamesLocalMachine(std::string_view typed, std::string_view computerName)
{
    std::string_view name = Trimmed(typed);
    if (name.starts_with("\\\\"))
        name.remove_prefix(2);
    return name.empty() || EqualsIgnoringCase(name, computerName);
}
