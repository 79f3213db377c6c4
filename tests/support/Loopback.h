#pragma once
// 127.0.0.1 and a port, for the servers and clients the tests run: never a host name.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

inline sockaddr_in LoopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}
