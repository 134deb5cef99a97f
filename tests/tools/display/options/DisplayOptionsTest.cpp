// afficheur-display's options read into their value in process: each option's default, its
// effect, its errors, and the configuration file the service ships.

#include "options/DisplayOptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSysInfo>
#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace display {
namespace {

std::variant<DisplayOptions, OptionsExit> Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "afficheur-display");
    return ParseOptions(args);
}

// The options of a command line that must be right; a failure names its reason.
DisplayOptions Good(const std::vector<std::string>& args) {
    auto parsed = Parse(args);
    if (const auto* exit = std::get_if<OptionsExit>(&parsed)) {
        ADD_FAILURE() << "refused (" << exit->status << "): " << exit->text;
        return {};
    }
    return std::get<DisplayOptions>(std::move(parsed));
}

TEST(DisplayOptions, DefaultsTakeMessagesOnLoopbackInAWindowAndNothingElse) {
    qputenv("STATE_DIRECTORY", "/var/lib/afficheur-display");
    const DisplayOptions options = Good({});
    EXPECT_EQ(options.listen.address, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(options.listen.port, 9100);
    EXPECT_FALSE(options.log);
    EXPECT_TRUE(options.window);
    EXPECT_FALSE(options.fullscreen);
    EXPECT_EQ(options.limits.idleTimeoutMs, 5000);
    EXPECT_EQ(options.limits.messageTimeoutMs, 10000);
    EXPECT_EQ(options.limits.maxConnections, 64);
    EXPECT_EQ(options.limits.shareConnections, 16);
    EXPECT_FALSE(options.limits.stall);
    EXPECT_TRUE(options.allowed.empty());
    EXPECT_EQ(options.encoding, protocol::Encoding::Windows1252);
    EXPECT_TRUE(options.lcds.empty());
    EXPECT_FALSE(options.http.has_value());
    EXPECT_FALSE(options.follow.has_value());
    EXPECT_EQ(options.keeping.statePath.toStdString(),
              "/var/lib/afficheur-display/display-9100.json");
    EXPECT_EQ(options.keeping.restoreWithinMs, 12LL * 3600 * 1000);
    EXPECT_EQ(options.keeping.welcome, "");
    EXPECT_FALSE(options.keeping.welcomeAfterMs.has_value());
    qunsetenv("STATE_DIRECTORY");
}

TEST(DisplayOptions, EachOptionSetsItsPart) {
    struct Case {
        std::vector<std::string> args;
        std::function<void(const DisplayOptions&)> check;
    };
    const QTemporaryDir secrets;
    const std::string passwordFile =
        QDir(secrets.path()).filePath(QStringLiteral("password")).toStdString();
    std::ofstream(passwordFile) << "s3cret word\r\nsecond line\n";
    const Case cases[] = {
        {{"--mqtt", "mqtts://display-12@broker.shop.lan", "--mqtt-ca", "/etc/afficheur/ca.pem",
          "--mqtt-password-file", passwordFile, "--mqtt-keepalive", "5", "--mqtt-topic",
          "shop/12/till-1", "--mqtt-group", "shop/12", "--mqtt-group", "chain"},
         [](const DisplayOptions& o) {
             const BrokerOptions& b = o.mqtt;
             EXPECT_EQ(b.host, "broker.shop.lan");
             EXPECT_EQ(b.port, 8883);
             EXPECT_TRUE(b.tls);
             EXPECT_EQ(b.user, "display-12");
             EXPECT_EQ(b.password, "s3cret word") << "the first line, without its line break";
             EXPECT_EQ(b.caFile, "/etc/afficheur/ca.pem");
             EXPECT_EQ(b.keepaliveSeconds, 5);
             EXPECT_EQ(b.topic, "shop/12/till-1");
             EXPECT_EQ(b.groups, (std::vector<std::string>{"shop/12", "chain"}));
         }},
        {{"--mqtt", "mqtt://shop12%2Ftill1@broker:1884"},
         [](const DisplayOptions& o) {
             EXPECT_EQ(o.mqtt.user, "shop12/till1");
             EXPECT_EQ(o.mqtt.port, 1884);
         }},
        {{"--mqtt", "mqtt://[::1]", "--listen", "127.0.0.1:9200"},
         [](const DisplayOptions& o) {
             const BrokerOptions& b = o.mqtt;
             EXPECT_EQ(b.host, "::1");
             EXPECT_EQ(b.port, 1883);
             EXPECT_FALSE(b.tls);
             EXPECT_EQ(b.user, "");
             EXPECT_EQ(b.keepaliveSeconds, 30);
             EXPECT_EQ(b.topic, DefaultTopic(QSysInfo::machineHostName().toStdString(), 9200));
         }},
        {{"--listen", "[::1]:0"},
         [](const DisplayOptions& o) {
             EXPECT_EQ(o.listen.address, QHostAddress(QStringLiteral("::1")));
             EXPECT_EQ(o.listen.port, 0);
             EXPECT_TRUE(o.keeping.statePath.isEmpty());  // port 0 keeps no state
         }},
        {{"--listen", "localhost:9200", "--log", "--headless"},
         [](const DisplayOptions& o) {
             EXPECT_TRUE(o.listen.address.isLoopback());
             EXPECT_TRUE(o.log);
             EXPECT_FALSE(o.window);
         }},
        {{"--idle-timeout", "250", "--message-timeout", "3600000", "--max-connections", "8",
          "--share-connections", "2", "--stall"},
         [](const DisplayOptions& o) {
             EXPECT_EQ(o.limits.idleTimeoutMs, 250);
             EXPECT_EQ(o.limits.messageTimeoutMs, 3600000);
             EXPECT_EQ(o.limits.maxConnections, 8);
             EXPECT_EQ(o.limits.shareConnections, 2);
             EXPECT_TRUE(o.limits.stall);
         }},
        {{"--allow", "192.168.1.10", "--allow", "fd00::/8"},
         [](const DisplayOptions& o) {
             EXPECT_TRUE(o.allowed.Allows(QHostAddress(QStringLiteral("192.168.1.10"))));
             EXPECT_TRUE(o.allowed.Allows(QHostAddress(QStringLiteral("fd12::1"))));
             EXPECT_FALSE(o.allowed.Allows(QHostAddress(QStringLiteral("192.168.1.11"))));
         }},
        {{"--encoding", "utf-8"},
         [](const DisplayOptions& o) { EXPECT_EQ(o.encoding, protocol::Encoding::Utf8); }},
        {{"--lcdproc"},
         [](const DisplayOptions& o) {
             ASSERT_EQ(o.lcds.size(), 1u);
             EXPECT_EQ(o.lcds[0].endpoint.host.toStdString(), "127.0.0.1");
             EXPECT_EQ(o.lcds[0].endpoint.port, 13666);
             EXPECT_EQ(o.lcds[0].charset, "ASCII");
         }},
        {{"--lcd-charset", "CP850", "--lcdproc", "127.0.0.1:13666", "--lcdproc",
          "[::1]:13667,ISO-8859-1", "--lcdproc"},
         [](const DisplayOptions& o) {
             ASSERT_EQ(o.lcds.size(), 3u);
             EXPECT_EQ(o.lcds[0].charset, "CP850");
             EXPECT_EQ(o.lcds[1].endpoint.host.toStdString(), "::1");
             EXPECT_EQ(o.lcds[1].endpoint.port, 13667);
             EXPECT_EQ(o.lcds[1].charset, "ISO-8859-1");
             EXPECT_EQ(o.lcds[2].endpoint.port, 13666);
             EXPECT_EQ(o.lcds[2].charset, "CP850");
         }},
        {{"--fullscreen", "--screen", "HDMI-1"},
         [](const DisplayOptions& o) {
             EXPECT_TRUE(o.fullscreen);
             EXPECT_EQ(o.screen.toStdString(), "HDMI-1");
         }},
        {{"--http"},
         [](const DisplayOptions& o) {
             ASSERT_TRUE(o.http.has_value());
             EXPECT_EQ(o.http->address, QHostAddress(QStringLiteral("127.0.0.1")));
             EXPECT_EQ(o.http->port, 8080);
             EXPECT_EQ(o.webLimits.shareViewers, 8);
             EXPECT_EQ(o.webLimits.shareConnections, 16);
         }},
        {{"--http", "0.0.0.0:8081", "--http-host", "display.shop.lan", "--http-host",
          "192.168.1.20", "--http-share-viewers", "32", "--http-share-connections", "1"},
         [](const DisplayOptions& o) {
             EXPECT_EQ(o.http->port, 8081);
             EXPECT_EQ(o.httpHosts, (QStringList{QStringLiteral("display.shop.lan"),
                                                 QStringLiteral("192.168.1.20")}));
             EXPECT_EQ(o.webLimits.shareViewers, 32);
             EXPECT_EQ(o.webLimits.shareConnections, 1);
         }},
        {{"--state", "/tmp/board.json", "--restore-within", "0", "--welcome", "Bienvenue chez nous",
          "--welcome-after", "300"},
         [](const DisplayOptions& o) {
             EXPECT_EQ(o.keeping.statePath.toStdString(), "/tmp/board.json");
             EXPECT_EQ(o.keeping.restoreWithinMs, 0);
             EXPECT_EQ(o.keeping.welcome, "Bienvenue chez nous");
             EXPECT_EQ(o.keeping.welcomeAfterMs, 300000);
         }},
        {{"--follow", "http://127.0.0.1:8080/"},
         [](const DisplayOptions& o) {
             ASSERT_TRUE(o.follow.has_value());
             EXPECT_EQ(o.follow->port(), 8080);
             EXPECT_TRUE(o.keeping.statePath.isEmpty());  // the followed display keeps it
         }},
    };
    // Each case on the command line, then as a configuration file: "--name value" becomes the
    // line "name = value", a switch its name alone.
    const QTemporaryDir folder;
    const std::string file =
        QDir(folder.path()).filePath(QStringLiteral("display.conf")).toStdString();
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        c.check(Good(c.args));

        std::ofstream config(file);
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            config << (i > 0 ? "\n" : "") << c.args[i].substr(2);
            if (i + 1 < c.args.size() && !c.args[i + 1].starts_with("--"))
                config << " = " << c.args[++i];
        }
        config << "\n";
        config.close();
        SCOPED_TRACE("from the configuration file");
        c.check(Good({"--config", file}));
    }
}

TEST(DisplayOptions, ABadValueEndsWithItsReason) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* reason;  // a part of the line on stderr
    };
    const Case cases[] = {
        {{"--listen", "127.0.0.1"}, 2, "--listen wants ADDR:PORT"},
        {{"--listen", "127.0.0.1:65536"}, 2, "--listen wants ADDR:PORT"},
        {{"--listen", "nowhere:9100"}, 2, "--listen wants ADDR:PORT"},
        {{"--idle-timeout", "soon"}, 2, "--idle-timeout wants"},
        {{"--idle-timeout", "0"}, 2, "--idle-timeout wants"},
        {{"--message-timeout", "3600001"}, 2, "--message-timeout wants"},
        {{"--max-connections", "0"}, 2, "--max-connections wants"},
        {{"--share-connections", "many"}, 2, "--share-connections wants"},
        {{"--allow", "127.0.0.1/33"}, 2, "--allow 127.0.0.1/33: the prefix"},
        {{"--allow", "register"}, 2, "--allow register:"},
        {{"--encoding", "latin1"}, 2, "--encoding wants"},
        {{"--lcdproc", "lcd-box"}, 2, "--lcdproc wants HOST:PORT"},
        {{"--lcd-charset", "UTF-8"}, 2, "--lcd-charset:"},
        {{"--lcdproc", "127.0.0.1:13666,KLINGON"}, 2, "--lcdproc 127.0.0.1:13666,KLINGON:"},
        {{"--http", "somewhere"}, 2, "--http wants ADDR:PORT"},
        {{"--http-host", "display.shop.lan"}, 2, "--http-host is about the web page"},
        {{"--http", "--http-host", "shop lan"}, 2, "--http-host wants"},
        {{"--http", "--http-share-viewers", "33"}, 2, "--http-share-viewers wants"},
        {{"--http", "--http-share-connections", "0"}, 2, "--http-share-connections wants"},
        {{"--restore-within", "soon"}, 2, "--restore-within wants"},
        {{"--welcome-after", "0"}, 2, "--welcome-after wants"},
        {{"--follow", "ftp://127.0.0.1/"}, 2, "--follow wants"},
        {{"--config", "/nonexistent/display.conf"}, 2, "--config: cannot read"},
        {{"--fast"}, 1, "Unknown option 'fast'"},
        {{"--mqtt", "http://broker"}, 2, "--mqtt wants mqtt://"},
        {{"--mqtt", "broker:1883"}, 2, "--mqtt wants mqtt://"},
        {{"--mqtt", "mqtt://display:s3cret@broker"}, 2, "--mqtt takes no password"},
        {{"--mqtt", "mqtt://@broker"}, 2, "--mqtt wants mqtt://"},
        {{"--mqtt", "mqtt://shop12/till1@broker"}, 2, "a / in USER is written %2F"},
        {{"--mqtt", "mqtt://broker/shop"}, 2, "no path"},
        {{"--mqtt", "mqtt://broker:0"}, 2, "a port from 1 to 65535"},
        {{"--mqtt-topic", "shop"}, 2, "--mqtt-topic is about the broker: it goes with --mqtt"},
        {{"--mqtt", "mqtt://b", "--mqtt-topic", "shop/#"}, 2, "--mqtt-topic shop/#: holds a"},
        {{"--mqtt", "mqtt://b", "--mqtt-group", "$SYS"}, 2, "--mqtt-group $SYS: starts with $"},
        {{"--mqtt", "mqtt://b", "--mqtt-keepalive", "4"}, 2, "--mqtt-keepalive wants"},
        {{"--mqtt", "mqtt://u@b", "--mqtt-password-file", "/nonexistent/pw"},
         2,
         "--mqtt-password-file: cannot read /nonexistent/pw"},
        {{"--mqtt", "mqtt://b", "--mqtt-ca", "/etc/ca.pem"}, 2, "--mqtt-ca is for a TLS broker"},
        {{"--mqtt", "mqtt://b", "--follow", "http://127.0.0.1:8080/"}, 2, "give one of them"},
        // Numbers in ASCII digits only: other scripts' digits were once read as 0, and an
        // allow list's /0 lets everyone in.
        {{"--allow", "10.0.0.1/\xEF\xBC\x98"}, 2, "the prefix after / wants"},  // fullwidth 8
        {{"--allow", "10.0.0.1/\xD9\xA3"}, 2, "the prefix after / wants"},      // Arabic-Indic 3
        {{"--allow", "::2/\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x98"}, 2, "the prefix after / wants"},
        {{"--allow", "10.0.0.1/+8"}, 2, "the prefix after / wants"},
        {{"--listen", "127.0.0.1:\xEF\xBC\x99\xEF\xBC\x91\xEF\xBC\x90\xEF\xBC\x90"},
         2,
         "--listen wants ADDR:PORT"},
        {{"--listen", "127.0.0.1: 9100"}, 2, "--listen wants ADDR:PORT"},
        {{"--idle-timeout",
          "\xEF\xBC\x95"
          "000"},
         2,
         "--idle-timeout wants"},
        {{"--max-connections", "+5"}, 2, "--max-connections wants"},
        {{"--restore-within", " 60"}, 2, "--restore-within wants"},
        {{"--lcdproc", "127.0.0.1:\xD9\xA1\xD9\xA3\xD9\xA6\xD9\xA6\xD9\xA6"},
         2,
         "--lcdproc wants HOST:PORT"},
    };
    for (const Case& c : cases) {
        const auto parsed = Parse(c.args);
        const auto* exit = std::get_if<OptionsExit>(&parsed);
        ASSERT_NE(exit, nullptr) << c.args.front() << " was taken";
        EXPECT_EQ(exit->status, c.status) << c.reason;
        EXPECT_FALSE(exit->toStdout) << c.reason;
        EXPECT_NE(exit->text.find(c.reason), std::string::npos) << exit->text;
    }
}

TEST(DisplayOptions, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "--version"}) {
        const auto parsed = Parse({"--headless", option});
        const auto* exit = std::get_if<OptionsExit>(&parsed);
        ASSERT_NE(exit, nullptr) << option;
        EXPECT_EQ(exit->status, 0) << option;
        EXPECT_TRUE(exit->toStdout) << option;
        EXPECT_NE(exit->text.find("afficheur-display"), std::string::npos) << exit->text;
    }
}

// A configuration file past the bound is refused whole: the lines past it (an allow line that
// closes the display to others) were once dropped unseen.
TEST(DisplayOptions, AConfigurationFileTooLargeIsRefusedNotCut) {
    const QTemporaryDir folder;
    const std::string file = QDir(folder.path()).filePath(QStringLiteral("big.conf")).toStdString();
    {
        std::ofstream out(file);
        for (int i = 0; i < 40000; ++i)
            out << "# the shop's display, a long comment line of padding\n";
        out << "allow = 127.0.0.123\n";
    }
    const auto parsed = Parse({"--config", file});
    const auto* exit = std::get_if<OptionsExit>(&parsed);
    ASSERT_NE(exit, nullptr) << "a configuration file past the bound was taken";
    EXPECT_EQ(exit->status, 2);
    EXPECT_NE(exit->text.find(file + " is 2120020 bytes long"), std::string::npos) << exit->text;
}

// The shipped configuration file as it is, and with any one of its commented option lines
// taken in: a shop that uncomments one never meets an error.
TEST(DisplayOptions, TheShippedConfigurationAndEachOfItsCommentedOptionsAreTaken) {
    std::ifstream shipped(AFFICHEUR_SOURCE_DIR "/packaging/service/display.conf");
    ASSERT_TRUE(shipped.is_open());
    std::vector<std::string> lines;
    for (std::string line; std::getline(shipped, line);)
        lines.push_back(line);
    const QTemporaryDir folder;
    const std::string file =
        QDir(folder.path()).filePath(QStringLiteral("display.conf")).toStdString();
    const auto parse = [&](std::size_t uncommented) {
        std::ofstream out(file);
        for (std::size_t i = 0; i < lines.size(); ++i)
            out << (i == uncommented ? lines[i].substr(1) : lines[i]) << "\n";
        out.close();
        return Parse({"--config", file});
    };
    {
        const auto parsed = parse(lines.size());
        ASSERT_TRUE(std::holds_alternative<DisplayOptions>(parsed))
            << std::get<OptionsExit>(parsed).text;
        const auto& options = std::get<DisplayOptions>(parsed);
        EXPECT_TRUE(options.listen.address.isLoopback());
        ASSERT_TRUE(options.http.has_value());
        EXPECT_TRUE(options.http->address.isLoopback());
    }
    int options = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // "#name = value"; prose comments have a blank before any '='.
        const std::string& line = lines[i];
        const auto equals = line.find(" = ");
        if (!line.starts_with('#') || equals == std::string::npos ||
            line.substr(1, equals - 1).find(' ') != std::string::npos) {
            continue;
        }
        ++options;
        const auto parsed = parse(i);
        const auto* exit = std::get_if<OptionsExit>(&parsed);
        EXPECT_EQ(exit, nullptr) << line << ": " << (exit ? exit->text : "");
    }
    EXPECT_GE(options, 6) << "the commented options of display.conf were not found";
}

}  // namespace
}  // namespace display
