#pragma once
// Makes file permissions count for the calling thread while it lives, also when the tests run as
// root: the thread's effective set loses the capabilities that pass over them (reading, writing
// and searching any file), and gets them back at the end. Capabilities are per thread, so only
// the code this thread runs meanwhile is affected. For an ordinary user it changes nothing.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutFileOverride {
public:
    WithoutFileOverride()
    {
        m_haveSaved = Get(m_saved);
        if (!m_haveSaved)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~(Bit(CAP_DAC_OVERRIDE) | Bit(CAP_DAC_READ_SEARCH) | Bit(CAP_FOWNER));
        Set(reduced);
    }
    ~WithoutFileOverride()
    {
        if (m_haveSaved)
            Set(m_saved);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    static unsigned Bit(int capability) { return 1u << capability; }

    static bool Get(__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capget, &header, data) == 0;
    }
    static void Set(__user_cap_data_struct (&data)[2])
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        syscall(SYS_capset, &header, data);
    }

    __user_cap_data_struct m_saved[2]{};
    bool m_haveSaved = false;
};
