#pragma once
// A Performance Co-Pilot collector of the test's own: pmcd with the linux and proc agents,
// listening on 127.0.0.1 only, on a port of its own, with a configuration, name space, run and
// log directory of its own in a temporary directory. Open access: its proc agent lets this
// machine's TCP clients read every process (-A). Authenticated access: pmcd takes only clients
// that log in (-S) through SASL's PLAIN mechanism against a password database of the fixture's
// own, which holds this user with Password(), and the proc agent answers with that user's
// rights. Thread mode (-L) on request. TLS on request: a self-signed certificate for 127.0.0.1
// made with openssl, which is also the collector's only authority (CertificatePath()); plain
// clients are still taken. Stopped by its pid when the fixture goes; Pause and
// Resume stop and continue it (SIGSTOP, SIGCONT) to make it silent. Without the linux agent on
// request: the machine then gives process values alone (no processor count, memory or boot time).
//
// Address() is the address the tests connect to ("127.0.0.1:PORT"): never a host name.
// A collector that does not answer within kStartSeconds, over all its attempts, counts as not
// started, and Failure() holds the last lines of its log.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>
#include <pcp/pmapi.h>

#include "support/Loopback.h"
#include "support/DaemonLog.h"

extern char** environ;

// Polls the condition every 20 ms until it holds; false once the limit has passed. The answers of
// a collector arrive on a thread of their own, so the tests wait for them this way.
template <class Condition> bool WaitUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class PcpDaemon {
public:
    enum class Threads { kProcessesOnly, kThreadMode };
    enum class Access { kOpen, kAuthenticated };
    enum class Transport { kPlain, kTls };
    enum class Agents { kLinuxAndProc, kProcOnly };

    // certificateName: the name the TLS certificate is made out to.
    explicit PcpDaemon(Threads threads = Threads::kProcessesOnly, Access access = Access::kOpen,
                       Transport transport = Transport::kPlain, std::string certificateName = "127.0.0.1",
                       Agents agents = Agents::kLinuxAndProc)
        : m_authenticated(access == Access::kAuthenticated), m_tls(transport == Transport::kTls),
          m_linux(agents == Agents::kLinuxAndProc), m_certificateName(std::move(certificateName))
    {
        m_dir = m_dirHolder.path().toStdString();
        if (!WriteNameSpace() || !WriteConfiguration(threads == Threads::kThreadMode) ||
            (m_authenticated && !WritePasswords()) || (m_tls && !WriteTlsSettings()))
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
        for (int attempt = 0; attempt < 5 && !Ready() && std::chrono::steady_clock::now() < deadline; ++attempt) {
            m_port = FreePort();
            Start();
            if (!WaitUntilAnswering(deadline))
                Stop();
        }
    }

    static constexpr int kStartSeconds = 20;

    ~PcpDaemon() { Stop(); }
    PcpDaemon(const PcpDaemon&) = delete;
    PcpDaemon& operator=(const PcpDaemon&) = delete;

    // True once pmcd answers a fetch on its port.
    bool Ready() const { return m_pid > 0 && m_answered; }
    std::string Failure() const
    {
        return "the test's pmcd did not answer within " + std::to_string(kStartSeconds) + " s; its log ends:\n" +
               DaemonLog::LastLines(m_dir + "/pmcd.log");
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    int Port() const { return m_port; }
    // The host string that logs in as this user.
    std::string LoginSpec() const { return Address() + "?username=" + User() + "&password=" + Password() + "&method=plain"; }
    static std::string User()
    {
        const passwd* user = getpwuid(getuid());
        return user ? user->pw_name : "root";
    }
    static std::string Password() { return "t3st-only"; }
    pid_t Pid() const { return m_pid; }
    std::string CertificatePath() const { return m_dir + "/server.crt"; }

    // A self-signed certificate (stem.crt) and its key (stem.key) in the directory, made out to
    // the name (a host name, or an address).
    static bool MakeCertificate(const std::string& directory, const std::string& stem, const std::string& name)
    {
        const std::string base = directory + "/" + stem;
        const bool address = name.find_first_not_of("0123456789.") == std::string::npos;
        return RunIn({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                      "/CN=" + name, "-addext", (address ? "subjectAltName=IP:" : "subjectAltName=DNS:") + name,
                      "-keyout", base + ".key", "-out", base + ".crt"},
                     directory);
    }

    void Pause() const { kill(m_pid, SIGSTOP); }
    void Resume() const { kill(m_pid, SIGCONT); }

    // A loopback port with nothing listening on it, held bound (so no one else takes it) until
    // the returned descriptor is closed: connecting there is refused.
    static int RefusingPort(int& port)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            port = 0;
        else
            port = ntohs(address.sin_port);
        return fd;
    }

private:
    static int FreePort()
    {
        int port = 0;
        close(RefusingPort(port));
        return port;
    }

    static std::string Config(const char* name)
    {
        const char* value = pmGetConfig(name);
        return value ? value : "";
    }

    // The name space of the three agents, merged from the installed pieces.
    bool WriteNameSpace()
    {
        const std::string pmns = Config("PCP_VAR_DIR") + "/pmns/";
        return Run({Config("PCP_BINADM_DIR") + "/pmnsmerge", pmns + "root_pmcd", pmns + "root_linux",
                    pmns + "root_proc", m_dir + "/root"});
    }

    bool WriteConfiguration(bool threadMode)
    {
        const std::string agents = Config("PCP_PMDAS_DIR");
        std::ofstream conf(m_dir + "/pmcd.conf");
        conf << "pmcd\t2\tdso\tpmcd_init\t" << agents << "/pmcd/pmda_pmcd.so\n"
             << "proc\t3\tpipe\tbinary\t" << agents << "/proc/pmdaproc -d 3" << (m_authenticated ? "" : " -A")
             << (threadMode ? " -L" : "") << "\n";
        if (m_linux)
            conf << "linux\t60\tpipe\tbinary\t" << agents << "/linux/pmdalinux\n";
        conf << "\n[access]\n"
             << "disallow \".*\" : store;\n"
             << "disallow \":*\" : store;\n"
             << "allow \"127.0.0.1\" : fetch;\n";
        return static_cast<bool>(conf);
    }

    // SASL's configuration for pmcd and its password database, both in the fixture's directory.
    bool WritePasswords() const
    {
        mkdir((m_dir + "/sasl").c_str(), 0700);
        std::ofstream sasl(m_dir + "/sasl/pmcd.conf");
        sasl << "mech_list: plain\nsasldb_path: " << m_dir << "/passwd.db\n";
        sasl.close();
        const std::string input = m_dir + "/password";
        std::ofstream(input) << Password();
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(input.c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, 0) < 0)
                _exit(126);
            execl("/usr/sbin/saslpasswd2", "saslpasswd2", "-p", "-c", "-a", "pmcd", "-f",
                  (m_dir + "/passwd.db").c_str(), User().c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool WriteTlsSettings() const
    {
        if (!MakeCertificate(m_dir, "server", m_certificateName))
            return false;
        std::ofstream settings(m_dir + "/tls.conf");
        settings << "tls-cert-file = " << m_dir << "/server.crt\n"
                 << "tls-key-file = " << m_dir << "/server.key\n"
                 << "tls-ca-cert-file = " << m_dir << "/server.crt\n";
        return static_cast<bool>(settings);
    }

    void Start()
    {
        std::vector<std::string> argv{Config("PCP_BINADM_DIR") + "/pmcd",
                                      "-f", "-A", "-i", "127.0.0.1", "-p", std::to_string(m_port),
                                      "-c", m_dir + "/pmcd.conf", "-n", m_dir + "/root",
                                      "-s", m_dir + "/pmcd.socket", "-l", m_dir + "/pmcd.log",
                                      "-x", m_dir + "/pmcd.fatal", "-U", User()};
        if (m_authenticated)
            argv.push_back("-S");
        // The pid file, the agents' logs and SASL's configuration come from the fixture's
        // directory too.
        std::vector<std::string> environment{"PCP_RUN_DIR=" + m_dir, "PCP_LOG_DIR=" + m_dir,
                                             "SASL_CONF_PATH=" + m_dir + "/sasl"};
        if (m_tls)
            environment.push_back("PCP_TLSCONF_PATH=" + m_dir + "/tls.conf");
        for (char** variable = environ; *variable; ++variable)
            environment.emplace_back(*variable);
        m_pid = Spawn(argv, environment, m_dir);
        m_answered = false;
    }

    bool WaitUntilAnswering(std::chrono::steady_clock::time_point deadline)
    {
        const std::string target = m_authenticated ? LoginSpec() : Address();
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            const int context = pmNewContext(PM_CONTEXT_HOST, target.c_str());
            if (context >= 0) {
                const char* names[] = {"proc.psinfo.pid", "hinv.ncpu"};
                pmID ids[2];
                pmResult* result = nullptr;
                const int wanted = m_linux ? 2 : 1;
                m_answered = pmLookupName(wanted, names, ids) == wanted && pmFetch(wanted, ids, &result) >= 0 &&
                            result->vset[0]->numval > 0;
                if (result)
                    pmFreeResult(result);
                pmDestroyContext(context);
                if (m_answered)
                    return true;
            }
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGCONT);
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

    static pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                       const std::string& directory)
    {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (const std::string& e : environment)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (directory.empty() || chdir(directory.c_str()) == 0)
                execve(args[0], args.data(), env.data());
            _exit(127);
        }
        return pid;
    }

    bool Run(const std::vector<std::string>& argv) const { return RunIn(argv, m_dir); }

    static bool RunIn(const std::vector<std::string>& argv, const std::string& directory)
    {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable)
            environment.emplace_back(*variable);
        const pid_t pid = Spawn(argv, environment, directory);
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    bool m_authenticated;
    bool m_tls;
    bool m_linux;
    std::string m_certificateName;
    QTemporaryDir m_dirHolder;
    std::string m_dir;
    int m_port = 0;
    pid_t m_pid = 0;
    bool m_answered = false;
};
