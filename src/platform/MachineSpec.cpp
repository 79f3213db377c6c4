/*
 * Checks a typed host string piece by piece and produces either its parsed parts or a form fit to
 * show. ParseMachineSpec strips the scheme, cuts at '?', splits host from proxy at '@', then reads
 * the attributes from the full target. WithoutCredentials walks the same attribute section but
 * copies the rest of the text unchecked. The helpers mostly pass string_views into the caller's
 * text, so that text must outlive them. NamesLocalMachine is a separate test that does no parsing
 * of the host form.
 */
#include "platform/MachineSpec.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>

namespace {

constexpr size_t kMaxHostName = 253;

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The unsigned char parameters matter because tolower is undefined for negative char values
    // other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool IsPort(std::string_view text)
{
    unsigned port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The end check refuses trailing text such as "80x", while from_chars itself reports an error
    // for empty text, a sign or a number too large for unsigned.
    return error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

bool ArePorts(std::string_view list)
{
    while (true) {
        const size_t comma = list.find(',');
        // An empty piece fails IsPort, so an empty list, "80,,81" and "80," are all refused.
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
    // Digits and dots alone never fall through to the name rules: "192.168.1" fails inet_pton,
    // which wants four parts, and is refused here.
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
    // inet_pton takes no scope, so "fe80::1%eth0" is checked as "fe80::1"; the caller still keeps
    // the scope in the host.
    inside = inside.substr(0, inside.find('%'));
    in6_addr address{};
    return inet_pton(AF_INET6, std::string(inside).c_str(), &address) == 1;
}

// "host[:ports]" with host a name, an IPv4 address or a bracketed IPv6 address.
bool ParseHostAndPorts(std::string_view text, std::string* host)
{
    size_t hostEnd = text.find(':');
    // The colons inside a bracketed address are not port separators, so the host ends after ']'.
    // For "[::1]:44321" hostEnd becomes 5, the ports are "44321" and the stored host is "::1".
    if (text.starts_with('[')) {
        hostEnd = text.find(']');
        if (hostEnd == std::string_view::npos)
            return false;
        ++hostEnd;
        if (hostEnd < text.size() && text[hostEnd] != ':')
            return false;
    }
    // Without a colon hostEnd is npos, which the min turns into the whole text and which makes the
    // port check below be skipped.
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

// libpcp knows its two schemes of the network in lower case only, each followed by any number
// of slashes; its "local:" and "unix:" name a socket of this machine, which is not remote.
std::string_view WithoutScheme(std::string_view target, bool& valid)
{
    valid = !target.starts_with("local:") && !target.starts_with("unix:");
    if (!valid)
        return target;
    for (const std::string_view scheme : {"pcp:", "pcps:"}) {
        if (target.starts_with(scheme)) {
            target.remove_prefix(scheme.size());
            // When nothing but slashes follows, find_first_not_of gives npos and the min yields an
            // empty rest, which the host check later refuses.
            return target.substr(std::min(target.find_first_not_of('/'), target.size()));
        }
    }
    // A "://" still present here belongs to a scheme other than the two above, so the target is
    // refused.
    valid = target.find("://") == std::string_view::npos;
    return target;
}

// What follows the '?', up to the '/' at which libpcp stops reading.
std::string_view AttributeSection(std::string_view target)
{
    const size_t question = target.find('?');
    if (question == std::string_view::npos)
        return {};
    const std::string_view section = target.substr(question + 1);
    return section.substr(0, section.find('/'));
}

// Calls back with each non-empty attribute between '&'s.
void ForEachAttribute(std::string_view section, const std::function<void(std::string_view)>& visit)
{
    while (!section.empty()) {
        const size_t end = std::min(section.find('&'), section.size());
        if (end > 0)
            visit(section.substr(0, end));
        // The min keeps the last step inside the text, as the final attribute has no '&' after it.
        // For "a&&b" the visits are "a" and "b".
        section.remove_prefix(std::min(end + 1, section.size()));
    }
}

// The name as libpcp sees it: everything before the last '='.
std::string_view AttributeName(std::string_view attribute)
{
    // Without '=' rfind gives npos and the whole attribute is the name. For "user=a=b" the name is
    // "user=a" and the value "b".
    return attribute.substr(0, attribute.rfind('='));
}

std::string_view AttributeValue(std::string_view attribute)
{
    const size_t equals = attribute.rfind('=');
    return equals == std::string_view::npos ? std::string_view() : attribute.substr(equals + 1);
}

bool IsOneOf(std::string_view name, std::string_view first, std::string_view second)
{
    return name == first || name == second;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // -1 marks a character that is not a hexadecimal digit; callers test for it before doing
    // arithmetic.
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

std::string PercentDecoded(std::string_view text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // Malformed escapes are copied as they stand. "%41" gives 4 * 16 + 1 = 65, the letter A,
        // and output is not decoded again, so "%2541" becomes "%41".
        if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// libpcp's own test for a password, widened so that nothing that looks like one survives: the
// name before the first '=' as well as before the last, decoded, in any case, blanks ignored.
bool IsCredential(std::string_view attribute)
{
    // Both splits are needed: "password=a=b" has the name "password=a" before its last '=', and
    // only the first '=' reveals "password". Decoding catches spellings such as "pass%57ord".
    for (const std::string_view name : {attribute.substr(0, attribute.find('=')), AttributeName(attribute)}) {
        const std::string decoded = PercentDecoded(name);
        // key points into decoded, which must therefore stay a named local.
        const std::string_view key = TrimMachineName(decoded);
        if (EqualsIgnoringCase(key, "password") || EqualsIgnoringCase(key, "pass"))
            return true;
    }
    return false;
}

// The attribute names libpcp knows; it ignores every other attribute.
bool IsLibpcpAttribute(std::string_view name)
{
    constexpr std::string_view kNames[] = {
        "compress", "userauth", "authorise", "authorize", "user",   "username",  "realm",
        "authmeth", "method",   "pass",      "password",  "unix",   "unixsock",  "local",
        "uid",      "userid",   "gid",       "groupid",   "pid",    "processid", "secure",
        "container", "exclusive"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// libpcp decodes the value of an attribute it knows and refuses the whole host string when a
// '%' there is not followed by two hexadecimal digits.
bool IsPercentEncoded(std::string_view value)
{
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%')
            continue;
        // Two characters must remain after the '%', so "100%" fails, while "a%2Fb" passes and the
        // index skips over its digits.
        if (i + 2 >= value.size() || HexDigit(value[i + 1]) < 0 || HexDigit(value[i + 2]) < 0)
            return false;
        i += 2;
    }
    return true;
}

bool ReadAttributes(std::string_view target, MachineSpec& parsed)
{
    std::string method;
    bool decodable = true;
    ForEachAttribute(AttributeSection(target), [&](std::string_view attribute) {
        const std::string_view name = AttributeName(attribute);
        // Only attributes libpcp knows can spoil the string; the walk goes on regardless, so the
        // flags are still filled.
        if (IsLibpcpAttribute(name) && !IsPercentEncoded(AttributeValue(attribute)))
            decodable = false;
        parsed.hasUser = parsed.hasUser || IsOneOf(name, "user", "username");
        parsed.hasPassword = parsed.hasPassword || IsOneOf(name, "pass", "password");
        // Assignment lets the last method win: "method=gssapi&method=plain" leaves needsNoPassword
        // false. The user and password flags, by contrast, stay set once seen.
        if (IsOneOf(name, "method", "authmeth"))
            method = PercentDecoded(AttributeValue(attribute));
    });
    parsed.needsNoPassword = EqualsIgnoringCase(method, "gssapi");
    return decodable;
}

}  // namespace

std::string_view TrimMachineName(std::string_view typed)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = typed.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    // A non-blank character is known to exist here, so the second search cannot fail. For "  rb "
    // the positions are 2 and 3, giving a length of 2. The result is a view into the argument.
    return typed.substr(first, typed.find_last_not_of(kBlanks) - first + 1);
}

bool ParseMachineSpec(std::string_view target, MachineSpec& parsed)
{
    bool validScheme = false;
    std::string_view rest = WithoutScheme(target, validScheme);
    if (!validScheme)
        return false;
    rest = rest.substr(0, rest.find('?'));
    const size_t at = rest.find('@');
    // A second '@' ends up in the proxy text, where the name rules refuse it.
    if (at != std::string_view::npos && !ParseHostAndPorts(rest.substr(at + 1), nullptr))
        return false;
    if (!ParseHostAndPorts(rest.substr(0, at), &parsed.host))
        return false;
    return ReadAttributes(target, parsed);
}

// "rb?user=ann&pass=x&secure" becomes "rb?user=ann&secure", and "rb?pass=x" becomes "rb". Empty
// attributes vanish too, since the walk skips them and the separators are rebuilt.
std::string WithoutCredentials(std::string_view target)
{
    const size_t question = target.find('?');
    std::string result(target.substr(0, question));
    std::string kept;
    ForEachAttribute(AttributeSection(target), [&](std::string_view attribute) {
        if (IsCredential(attribute))
            return;
        if (!kept.empty())
            kept += '&';
        kept += attribute;
    });
    if (!kept.empty())
        result += '?' + kept;
    return result;
}

std::string WithHostName(std::string_view name, std::string_view hostName)
{
    std::string shown(name);
    // NamesLocalMachine serves here as the comparison that ignores case, blanks and leading
    // backslashes, so "rb" with host name "RB" stays "rb".
    if (!hostName.empty() && !NamesLocalMachine(name, hostName))
        shown += " (" + std::string(hostName) + ")";
    return shown;
}

bool NamesLocalMachine(std::string_view typed, std::string_view computerName)
{
    std::string_view name = TrimMachineName(typed);
    if (name.starts_with("\\\\"))
        name.remove_prefix(2);
    // The emptiness test comes after the backslashes are removed, so "\\" alone also means this
    // machine.
    return name.empty() || EqualsIgnoringCase(name, computerName);
}
