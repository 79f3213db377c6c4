// What pcps:// does and does not prove, as the README's "Encrypted connections" says: libpcp's
// TLS against collectors of the test's own with self-signed certificates. Each connection runs in
// a helper process of its own, because libpcp reads its TLS settings once per process.
#include <fstream>
#include <string>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/PcpDaemon.h"

namespace {

struct TlsCase {
    const char* what;
    std::string target;
    std::string settings;  // the TLS settings file the connecting process reads
    std::string said;      // what pane 1 would say of it
};

std::string Settings(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
    return path;
}

TEST(PcpTlsTest, PcpsEncryptsButChecksTheCollectorOnlyWhenToldTo)
{
    using Daemon = PcpDaemon;
    Daemon secure(Daemon::Threads::kProcessesOnly, Daemon::Access::kOpen, Daemon::Transport::kTls);
    ASSERT_TRUE(secure.Ready()) << secure.Failure();
    // Made out to another name, by the same kind of authority of its own.
    Daemon misnamed(Daemon::Threads::kProcessesOnly, Daemon::Access::kOpen, Daemon::Transport::kTls,
                    "elsewhere.invalid");
    ASSERT_TRUE(misnamed.Ready()) << misnamed.Failure();
    Daemon plain;
    ASSERT_TRUE(plain.Ready()) << plain.Failure();
    QTemporaryDir dir;
    const std::string home = dir.path().toStdString();
    ASSERT_TRUE(PcpDaemon::MakeCertificate(home, "other", "127.0.0.1"));
    const std::string none = home + "/none.conf";  // no such file: libpcp's defaults
    const auto verifying = [&](const std::string& name, const std::string& authority) {
        return Settings(home + "/" + name + ".conf", "tls-ca-cert-file = " + authority + "\ntls-verify-clients = true\n");
    };
    const std::string otherAuthority = Settings(home + "/other-ca.conf", "tls-ca-cert-file = " + home + "/other.crt\n");
    const std::string verifyOwn = verifying("verify-own", secure.CertificatePath());
    const std::string verifyOther = verifying("verify-other", home + "/other.crt");
    const std::string verifyMisnamed = verifying("verify-misnamed", misnamed.CertificatePath());
    const TlsCase cases[] = {
        {"without settings a self-signed certificate is taken", "pcps://" + secure.Address(), none, "answering"},
        {"an authority alone checks nothing", "pcps://" + secure.Address(), otherAuthority, "answering"},
        {"checked against the authority that signed it", "pcps://" + secure.Address(), verifyOwn, "answering"},
        {"checked against another authority", "pcps://" + secure.Address(), verifyOther, "secure connection failed"},
        {"the certificate's name is not matched", "pcps://" + misnamed.Address(), verifyMisnamed, "answering"},
        {"secure=enforce goes on in plain text", plain.Address() + "?secure=enforce", none, "answering"},
        {"pcps:// refuses a collector without TLS", "pcps://" + plain.Address(), none, "Operation not supported"},
    };
    for (const TlsCase& c : cases) {
        ChildProcess connection("pcp_connect", {c.target, c.settings});
        EXPECT_EQ(connection.ReadLine().value_or(""), c.said) << c.what;
    }
}

}  // namespace
