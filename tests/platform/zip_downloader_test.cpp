/*
 * Downloads files from servers on the loopback address and checks the saved file, the reported
 * progress and the error codes. The fixture's callbacks store what the downloader reports in
 * members, and the tests move a virtual clock forward, whose frames let the downloader work and
 * let time-outs run out without real waiting. Where real network traffic is needed, a frame is
 * preceded by a wait for activity. A scripted raw peer stands in for the HTTP server where a reply
 * must stall or trickle. After failures the tests also check that the destination is untouched and
 * no temporary file remains.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/ZipDownloader.h"
#include "support/ClientTest.h"
#include "support/LoopbackHttpServer.h"
#include "support/RawHttpPeer.h"

namespace {

namespace fs = std::filesystem;
using platform::ZipDownloader;

// Gives an empty string for a file that cannot be opened, so tests for a missing file ask for its
// existence.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
public:
    // Port 0 lets the system choose a free port, which getsockname then reads back. The socket
    // stays open for the object's lifetime, so no other process can take the port and start
    // answering on it.
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class ZipDownloaderTest : public testsupport::ClientTest {
protected:
    // The callbacks are set once and stay for all downloads of a test, unless the test replaces
    // them. They only record, so a test that starts several downloads has to reset the records
    // itself.
    ZipDownloaderTest() {
        folder = fs::temp_directory_path() /
                 ("qz-download-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        downloader.setErrorCallback([this](int code, const std::string& message) { failure = {code, message}; });
        downloader.setProgressCallback([this](double percent) { progress.push_back(percent); });
        downloader.setSuccessCallback([this](const fs::path& file) { done = file; });
    }
    ~ZipDownloaderTest() override { fs::remove_all(folder); }

    // Frames of 1 ms that wait for the network between them: the loopback server answers long before
    // any time-out of the virtual clock could run out.
    bool pumpUntilFinished(int maxFrames = 2000) {
        for (int i = 0; i < maxFrames && downloader.running(); ++i) {
            downloader.waitForActivity(20);
            clock.advance(0.001, 0.001);
        }
        return !downloader.running();
    }
    // Frames of 1 ms that wait for the network between them, until `done` or the frame limit.
    bool framesUntil(const std::function<bool()>& done, int maxFrames = 200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            downloader.waitForActivity(20);
            clock.advance(0.001, 0.001);
        }
        return done();
    }
    bool partFilesLeft() const {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().find(".part-") != std::string::npos) return true;
        }
        return false;
    }

    fs::path folder;
    fs::path file() const { return folder / "0.1.11.zip"; }
    // Declared before the downloader and so destroyed after it: a transfer still open at the end
    // of a test is dropped while the server exists.
    testsupport::LoopbackHttpServer server;
    ZipDownloader downloader;
    // The error code and message of the last failure; empty as long as none was reported.
    std::optional<std::pair<int, std::string>> failure;
    std::vector<double> progress;
    std::optional<fs::path> done;
};

TEST_F(ZipDownloaderTest, DownloadsIntoATemporaryFileAndRenamesItWhenComplete) {
    // Since 7 is odd, the pattern runs through all 256 byte values, zero and line breaks included,
    // before it repeats. A text conversion or a stop at a zero byte would change the result.
    std::string body(300000, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    server.reply("/patch/0.1.11.zip", 200, body, "application/zip");
    std::ofstream(file()) << "old";
    bool oldFileKeptWhileRunning = true;
    // Replaces the fixture's callback, so it has to record the progress itself. At 100 percent the
    // rename may already have happened, so the old content is only demanded below that.
    downloader.setProgressCallback([&](double percent) {
        progress.push_back(percent);
        if (percent < 100 && readFile(file()) != "old") oldFileKeptWhileRunning = false;
    });

    downloader.start(server.url("/patch/0.1.11.zip"), file());
    EXPECT_TRUE(downloader.running());
    ASSERT_TRUE(pumpUntilFinished());

    EXPECT_FALSE(failure) << failure->second;
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, file());
    EXPECT_EQ(readFile(file()), body);
    EXPECT_TRUE(oldFileKeptWhileRunning);
    EXPECT_FALSE(partFilesLeft());
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 100.0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ZipDownloaderTest, NetworkFailuresAreCodeTwoAndLeaveTheDestinationAlone) {
    RefusingPort refusing;
    server.reply("/missing.zip", 404, "no such patch", "text/plain");
    // An HTTP error status, a refused connection and a URL that is not HTTP all end in the same
    // code, and only the message tells them apart.
    const struct {
        std::string url;
        std::string message;
    } cases[] = {
        {server.url("/missing.zip"), "HTTP status 404"},
        {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/0.1.11.zip", "Couldn't connect"},
        {"file:///etc/passwd", "Unsupported protocol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Without the reset, the failure of the round before would satisfy the check below.
        failure.reset();
        std::ofstream(file()) << "old";
        downloader.start(c.url, file());
        ASSERT_TRUE(pumpUntilFinished());
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->first, ZipDownloader::kNetwork);
        EXPECT_NE(failure->second.find(c.message), std::string::npos) << failure->second;
        EXPECT_FALSE(done);
        EXPECT_EQ(readFile(file()), "old");
        EXPECT_FALSE(partFilesLeft());
    }
}

TEST_F(ZipDownloaderTest, AServerThatNeverAnswersTimesOutOnTheWallClock) {
    // The server takes the request but keeps the reply back until release(), so only the clock can
    // end this download.
    server.hold("/slow.zip", 200, "late", "application/zip");
    ZipDownloader::Options options;
    options.connectTimeoutSeconds = 5;
    downloader.start(server.url("/slow.zip"), file(), options);

    // The first argument is the time to pass and the second the length of a frame. At 4.9 s the
    // limit of 5 s is not reached; one more frame of 0.1 s reaches it.
    clock.advance(4.9, 0.1);
    EXPECT_TRUE(downloader.running());
    EXPECT_FALSE(failure);
    clock.advance(0.1, 0.1);
    EXPECT_FALSE(downloader.running());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->first, ZipDownloader::kNetwork);
    // The connect time-out also covers the wait for the reply, not just the making of the
    // connection.
    EXPECT_EQ(failure->second, "no reply within 5 s");
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(partFilesLeft());
    server.release();
}

TEST_F(ZipDownloaderTest, AReplyThatStallsIsGivenUpAfterTheStallTimeOut) {
    // The head and a few bytes of a longer body, then nothing.
    testsupport::RawHttpPeer peer;
    downloader.start(peer.url("/0.1.11.zip"), file());
    ASSERT_TRUE(framesUntil([&] { return peer.accept(); })) << "the downloader never connected";
    // Three of 1000 bytes are 0.3 percent, which is why the progress below must be under 1.
    peer.send(testsupport::RawHttpPeer::head(1000) + "abc");
    // Waits until the bytes have arrived, because the silence to be measured begins with the last
    // data received.
    ASSERT_TRUE(framesUntil([&] { return !progress.empty(); }));
    EXPECT_LT(progress.back(), 1.0);

    // No options were given, so the default stall time-out applies: 29.5 s of silence is still
    // allowed, and the next half second reaches 30 s.
    clock.advance(29.5, 0.5);
    EXPECT_TRUE(downloader.running());
    clock.advance(0.5, 0.5);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->first, ZipDownloader::kNetwork);
    EXPECT_EQ(failure->second, "no data for 30 s");
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(partFilesLeft());
}

// A peer that sends one byte just inside the stall time-out, again and again, in the head or in the
// body, is ended by the minimum rate within one window of the stall time-out.
TEST_F(ZipDownloaderTest, ATrickleJustInsideTheStallTimeOutEndsAtTheMinimumRate) {
    // In the first case the head is complete and the body comes one byte at a time; in the second
    // the head never ends, as header lines keep coming. Over 30 s the minimum rate asks for 1024 *
    // 30 = 30720 bytes, far more than 1 or 11 bytes per round.
    const struct {
        const char* name;
        std::string first;
        std::string drop;
    } cases[] = {
        {"body", testsupport::RawHttpPeer::head(100000) + "a", "a"},
        {"head", "HTTP/1.1 200 OK\r\n", "X-Slow: 1\r\n"},
    };
    double endedMs = 0;
    // The time is taken inside the callback, because one advance() below covers 29 s and the clock
    // has moved on by the time it returns.
    downloader.setErrorCallback([&](int code, const std::string& message) {
        failure = {code, message};
        endedMs = clock.nowMs();
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failure.reset();
        testsupport::RawHttpPeer peer;
        downloader.start(peer.url("/0.1.11.zip"), file());
        ASSERT_TRUE(framesUntil([&] { return peer.accept(); }));
        peer.send(c.first);
        const double began = clock.nowMs();
        // The limit of 20 rounds ends the test if the downloader never gives up.
        for (int i = 0; i < 20 && downloader.running(); ++i) {
            // A gap of 29 s stays under the stall time-out of 30 s, so that rule alone would let
            // this go on. The second round crosses 30 s soon after it begins, and the rate rule
            // ends the download there.
            clock.advance(29, 0.5);
            if (!downloader.running()) break;
            peer.send(c.drop);
            framesUntil([&] { return false; }, 1);  // the byte is taken
        }
        EXPECT_FALSE(downloader.running()) << "still running after " << (clock.nowMs() - began) / 1000 << " s";
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->first, ZipDownloader::kNetwork);
        EXPECT_EQ(failure->second, "slower than 1024 bytes/s over 30 s");
        EXPECT_GE(endedMs - began, 30000);  // the first frame after one span (frames of 0.5 s)
        EXPECT_LE(endedMs - began, 31000);
        EXPECT_FALSE(partFilesLeft());
        downloader.cancel();
    }
}

TEST_F(ZipDownloaderTest, AFileThatCannotBeMadeIsCodeOneAndATooBigBodyCodeThree) {
    // The temporary file goes beside the destination, so a missing folder makes creating it fail.
    // What the server would reply plays no part.
    downloader.start(server.url("/any.zip"), folder / "no-such-folder" / "a.zip");
    EXPECT_FALSE(failure);  // reported on the next frame, never inside start()
    clock.advance(1.0 / 60);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->first, ZipDownloader::kCreateFile);
    EXPECT_NE(failure->second.find("cannot create"), std::string::npos);

    failure.reset();
    server.reply("/big.zip", 200, std::string(5000, 'z'), "application/zip");
    ZipDownloader::Options options;
    // The body of 5000 bytes is over this limit, and what was already written of it must be
    // removed.
    options.maxBytes = 1000;
    downloader.start(server.url("/big.zip"), file(), options);
    ASSERT_TRUE(pumpUntilFinished());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->first, ZipDownloader::kTooLarge);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_FALSE(partFilesLeft());
}

TEST_F(ZipDownloaderTest, OneDownloadAtATimeAndCallbacksMayEndTheDownloader) {
    server.reply("/a.zip", 200, "zip bytes", "application/zip");
    downloader.start(server.url("/a.zip"), file());
    // A second start() while one is running throws and does not queue or replace the first.
    EXPECT_THROW(downloader.start(server.url("/a.zip"), file()), platform::ZipDownloaderError);
    downloader.cancel();
    EXPECT_FALSE(downloader.running());
    EXPECT_FALSE(partFilesLeft());
    // Frames after cancel() must bring neither a failure nor a success: a cancelled download ends
    // silently.
    clock.advance(0.1);
    EXPECT_FALSE(failure || done);
    // An empty URL is a mistake of the caller and throws at once, unlike network failures, which
    // arrive through the callback.
    EXPECT_THROW(downloader.start("", file()), platform::ZipDownloaderError);

    // A success callback that throws is reported by the guard; one that destroys its downloader is safe.
    auto owned = std::make_unique<ZipDownloader>();
    // After reset() the downloader is gone while its own callback is still running, so the
    // callback may not touch it again and only throws.
    owned->setSuccessCallback([&](const fs::path&) {
        owned.reset();
        throw std::runtime_error("listener failed");
    });
    owned->start(server.url("/a.zip"), file());
    // The pointer is tested before every frame, since advance() may have run the callback that
    // empties it.
    for (int i = 0; i < 2000 && owned; ++i) {
        owned->waitForActivity(20);
        clock.advance(0.001, 0.001);
    }
    EXPECT_FALSE(owned);
    // The exception did not escape from advance(); it arrived as one recorded error. The file was
    // already in place before the callback ran.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].where, "download");
    EXPECT_EQ(errors[0].message, "listener failed");
    EXPECT_EQ(readFile(file()), "zip bytes");
}

}  // namespace
