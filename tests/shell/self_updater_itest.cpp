// The self-updater against a loopback HTTPS server, with a manifest signed at test time.

#include "shell/self_updater.h"

#include "fixtures/loopback_server.h"
#include "fixtures/minisign_keys.h"
#include "fixtures/temp_dir.h"
#include "support/hash.h"

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tessaline::shell {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;
using testing::MinisignKeyPair;
using testing::TempDir;

// The fixture stands in for a whole release: a server that offers a signed manifest and a
// download, and a folder holding the installed program. Members are built in declaration order, so
// dir must stay above executable, whose initialiser writes the old script into that folder.
class SelfUpdaterTest : public ::testing::Test {
protected:
    LoopbackServer server{LoopbackServer::Scheme::https};
    MinisignKeyPair key;
    TempDir dir;
    fs::path executable = dir.write("tessaline", "#!/bin/sh\necho old\n");
    // The new executable: it proves that it ran, with the arguments it was given.
    std::string new_executable =
        "#!/bin/sh\necho \"updated $*\" > \"$(dirname \"$0\")/restarted\"\n";

    // Builds the two-line text of a minisign public key file, a comment line and then the key, and
    // encodes the whole text in base64 once more for the updater's settings.
    std::string public_key_file() const {
        return base64_encode("untrusted comment: minisign public key\n" + key.public_key() + "\n");
    }

    // Serves a release whose manifest records the size and hash that new_executable has at this
    // moment. A non-empty signed_by_other puts a signature in place that is wrong twice over: made
    // with a fresh key, and over that text instead of the manifest.
    void publish(const std::string& version, const std::string& signed_by_other = {}) {
        const nlohmann::json manifest = {{"version", version},
                                         {"url", server.url("/tessaline-" + version)},
                                         {"size", new_executable.size()},
                                         {"sha256", sha256_hex(new_executable)}};
        const std::string text = manifest.dump();
        const std::string signature =
            signed_by_other.empty() ? key.sign(text) : MinisignKeyPair().sign(signed_by_other);
        server.handle("GET", "/latest.json", LoopbackServer::answer_json(200, text));
        // The signature is captured by value, because the handler runs after this function's
        // locals are gone.
        server.handle("GET", "/latest.json.minisig",
                      [signature](const httplib::Request&, httplib::Response& response) {
                          response.set_content(signature, "text/plain");
                      });
        // The body is read from the fixture on each request, so a test can change new_executable
        // after publishing and serve bytes that the signed manifest does not describe.
        server.handle("GET", "/tessaline-" + version,
                      [this](const httplib::Request&, httplib::Response& response) {
                          response.set_content(new_executable, "application/octet-stream");
                      });
    }

    // Each call gives a new updater for an installed version 0.1.5. The server's own certificate
    // authority is added as a root so that the HTTPS connection can be verified.
    ManifestUpdater updater(std::function<void()> cleanup = {}) {
        ManifestUpdaterOptions options;
        options.section = updater_section({server.url("/latest.json"), public_key_file()});
        options.current_version = "0.1.5";
        options.executable = executable;
        // The first argument is the program's own name, so the restarted script's "$*" holds only
        // "--after-update".
        options.arguments = {executable.string(), "--after-update"};
        options.http.extra_roots_file = server.ca_certificate_file();
        options.exit_cleanup = std::move(cleanup);
        return ManifestUpdater(std::move(options));
    }
};

TEST_F(SelfUpdaterTest, AnUpdateIsFoundVerifiedInstalledAndRestartedInto) {
    publish("0.1.6");
    auto self = updater();
    const auto found = self.check();
    ASSERT_TRUE(found.has_value()) << found.error();
    // The answer has two layers: the outer one tells failure from success, the inner one whether
    // there is an update.
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->version, "0.1.6");

    ASSERT_TRUE(self.download_and_install(**found).has_value());
    EXPECT_EQ(testing::read_file(executable), new_executable);
    // Without the execute bits the restart below could not start the script.
    EXPECT_EQ(testing::permission_bits(executable), 0755u);
    // Nothing but the executable is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    // The restart runs the exit clean-up, then the new executable in place of the process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A successful restart replaces the calling process, so it happens in a child and the test
    // runner lives on. Exit status 0 then comes from the new script, while 99 means that restart()
    // came back.
    if (child == 0) {
        auto in_child = updater([this] { dir.write("cleaned", "yes"); });
        in_child.restart();
        ::_exit(99); // only when the start failed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(testing::read_file(dir / "cleaned"), "yes");
    EXPECT_EQ(testing::read_file(dir / "restarted"), "updated --after-update\n");
}

TEST_F(SelfUpdaterTest, ABadSignatureIsRefusedAndNothingIsReplaced) {
    publish("0.1.6", "some other document");
    auto self = updater();
    EXPECT_EQ(self.check(),
              std::unexpected(std::string("The update information is not signed by Tessaline.")));
    EXPECT_EQ(testing::read_file(executable), "#!/bin/sh\necho old\n");
    // The executable was never even asked for.
    for (const auto& request : server.requests()) {
        EXPECT_NE(request.path, "/tessaline-0.1.6");
    }
}

// A correctly signed manifest is still no update unless its version is above 0.1.5; the answer is
// an empty value, not an error.
TEST_F(SelfUpdaterTest, SameOrOlderVersionsAreNoUpdate) {
    for (const std::string version : {"0.1.5", "0.1.4", "0.0.9"}) {
        publish(version);
        const auto answer = updater().check();
        ASSERT_TRUE(answer.has_value()) << version;
        EXPECT_FALSE(answer->has_value()) << version;
    }
}

TEST_F(SelfUpdaterTest, ADownloadThatDiffersFromTheSignedManifestIsNotInstalled) {
    publish("0.2.0");
    auto self = updater();
    const auto found = self.check();
    ASSERT_TRUE(found && *found);
    // Replaces the final newline, so the size still matches and only the hash can tell the
    // difference.
    new_executable.back() = '#'; // same size, other bytes
    EXPECT_EQ(self.download_and_install(**found),
              std::unexpected(
                  std::string("The downloaded update does not match its signed description.")));
    // Now four bytes longer than the manifest's size, which is reported as a failed download and
    // not as a mismatch.
    new_executable += "more";
    EXPECT_EQ(self.download_and_install(**found),
              std::unexpected(std::string("The update could not be downloaded.")));
    EXPECT_EQ(testing::read_file(executable), "#!/bin/sh\necho old\n");
    // Neither failed attempt may leave a partial download beside the old executable.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Compared as text, "0.1.10" would sort below "0.1.9". An extra number makes a version newer, and
// one that is not all numbers, or is empty, is never newer, even where it starts with "0.2".
TEST(SelfUpdaterSettingsTest, VersionsCompareNumberByNumber) {
    EXPECT_TRUE(is_newer_version("0.1.10", "0.1.9"));
    EXPECT_TRUE(is_newer_version("0.1.5.1", "0.1.5"));
    EXPECT_FALSE(is_newer_version("0.1.5", "0.1.5"));
    EXPECT_FALSE(is_newer_version("0.1.4", "0.1.5"));
    EXPECT_FALSE(is_newer_version("0.2.x", "0.1.5"));
    EXPECT_FALSE(is_newer_version("", "0.1.5"));
}

} // namespace
} // namespace tessaline::shell
