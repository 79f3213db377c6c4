#pragma once
// libpcp's own parser of host strings, the one pmNewContext runs, to hold ours against. Its
// header (libpcp.h) is not installed; these declarations follow libpcp's, whose hash table has
// kept this layout since PCP 3.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern "C" {
struct PcpHost {
    char* name;
    int* ports;
    int nports;
};
struct PcpHashNode {
    PcpHashNode* next;
    unsigned int key;
    void* data;
};
struct PcpHashCtl {
    int nodes;
    int hsize;
    PcpHashNode** hash;
    PcpHashNode* next;
    unsigned int index;
};
int __pmParseHostAttrsSpec(const char* text, PcpHost** hosts, int* count, PcpHashCtl* attributes, char** error);
void __pmFreeHostAttrsSpec(PcpHost* hosts, int count, PcpHashCtl* attributes);
void __pmHashInit(PcpHashCtl* table);
void __pmHashClear(PcpHashCtl* table);
PcpHashNode* __pmHashSearch(unsigned int key, PcpHashCtl* table);
int __pmLookupAttrKey(const char* name, size_t size);
}

// What libpcp makes of a host string: hosts with their ports, and each attribute by key.
struct LibpcpView {
    bool parsed = false;
    std::vector<std::string> hosts;
    std::map<unsigned, std::string> attributes;  // "(none)" for an attribute without a value
};

inline LibpcpView LibpcpReading(const std::string& text)
{
    LibpcpView view;
    PcpHashCtl attributes;
    __pmHashInit(&attributes);
    PcpHost* hosts = nullptr;
    int count = 0;
    char* error = nullptr;
    view.parsed = __pmParseHostAttrsSpec(text.c_str(), &hosts, &count, &attributes, &error) >= 0;
    if (!view.parsed) {
        std::free(error);
        __pmHashClear(&attributes);
        return view;
    }
    for (int i = 0; i < count; ++i) {
        std::string host = hosts[i].name;
        for (int p = 0; p < hosts[i].nports; ++p)
            host += (p == 0 ? ":" : ",") + std::to_string(hosts[i].ports[p]);
        view.hosts.push_back(host);
    }
    for (unsigned key = 1; key < 64; ++key)
        if (const PcpHashNode* node = __pmHashSearch(key, &attributes))
            view.attributes[key] = node->data ? static_cast<const char*>(node->data) : "(none)";
    __pmFreeHostAttrsSpec(hosts, count, &attributes);
    __pmHashClear(&attributes);
    return view;
}

inline unsigned LibpcpPasswordKey()
{
    return static_cast<unsigned>(__pmLookupAttrKey("password", sizeof "password"));
}
