#include "sim/sim_options.h"

#include "sim/accounts.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Accepts only a whole string that strtod reads to its end, finite and within [lo, hi]: "2.5"
// passes, while "2.5s", "", "inf" and "nan" fail.
bool toDouble(const std::string& text, double lo, double hi, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Base 10 only, with no trailing text: "0x10" and "12 " fail. Overflow sets errno and also fails.
bool toInt(const std::string& text, long lo, long hi, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

}  // namespace

// Fields whose flags are absent keep whatever `o` held before, and a repeated flag overwrites the
// earlier value. On failure `o` may already be partly filled.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions* o, std::string* error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Only arguments starting with "--" are split, at the first '='. "--rate=2.5" gives name
        // "--rate" and value "2.5", while "-h" is never split.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        // The value comes from the "=" form when present. Otherwise the following argument is
        // consumed, so "--rate 2" advances i past "2".
        const auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) {
                *error = name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // Reports the flag name as split, together with the value as given.
        const auto bad = [&]() {
            *error = "bad value for " + name + ": " + value;
            return false;
        };
        long n = 0;
        double d = 0;
        if (name == "--help" || name == "-h") {
            o->help = true;
        } else if (name == "--hostile") {
            o->hostile = true;
        } else if (name == "--stamp") {
            o->stamp = true;
        } else if (name == "--markup") {
            o->markup = true;
        } else if (name == "--dead-server-first") {
            o->deadServerFirst = true;
        } else if (name == "--chat-only") {
            o->chatOnly = true;
        } else if (name == "--viewers") {
            if (!takeValue()) return false;
            // 1 to 20 viewers; 0, meaning every nickname, cannot be given here and stays reachable
            // only as the default.
            if (!toInt(value, 1, 20, &n)) return bad();
            o->viewers = static_cast<int>(n);
        } else if (name == "--http-port" || name == "--chat-port") {
            if (!takeValue()) return false;
            // 0 is accepted for either port; the usage text gives it as picking a free port.
            if (!toInt(value, 0, 65535, &n)) return bad();
            (name == "--http-port" ? o->httpPort : o->chatPort) = static_cast<int>(n);
        } else if (name == "--rate") {
            if (!takeValue()) return false;
            if (!toDouble(value, 0, 100000, &d)) return bad();
            o->rate = d;
        } else if (name == "--burst") {
            if (!takeValue()) return false;
            if (!toInt(value, 1, 10000, &n)) return bad();
            o->burst = static_cast<int>(n);
        } else if (name == "--seed") {
            if (!takeValue()) return false;
            // The range covers every std::uint32_t value, so the cast keeps the number unchanged.
            if (!toInt(value, 0, 4294967295L, &n)) return bad();
            o->seed = static_cast<std::uint32_t>(n);
        } else if (name == "--stall-after" || name == "--stall-for") {
            if (!takeValue()) return false;
            // The stall length must be at least 0.1 s, while its start may be 0, which the struct
            // treats as never stalling.
            if (!toDouble(value, name == "--stall-for" ? 0.1 : 0, 1e5, &d)) return bad();
            (name == "--stall-after" ? o->stallAfter : o->stallFor) = d;
        } else if (name == "--mute-after" || name == "--offair-after") {
            if (!takeValue()) return false;
            if (!toDouble(value, 0, 1e7, &d)) return bad();
            (name == "--mute-after" ? o->muteAfter : o->offAirAfter) = d;
        } else if (name == "--mute-for" || name == "--offair-for") {
            if (!takeValue()) return false;
            // The same 0.1 s floor applies to how long a mute or off-air period lasts.
            if (!toDouble(value, 0.1, 1e7, &d)) return bad();
            (name == "--mute-for" ? o->muteFor : o->offAirFor) = d;
        } else if (name == "--http-delay") {
            if (!takeValue()) return false;
            if (!toInt(value, 0, 600000, &n)) return bad();
            o->httpDelayMs = static_cast<int>(n);
        } else if (name == "--duration" || name == "--drop-after") {
            if (!takeValue()) return false;
            if (!toDouble(value, 0, 1e7, &d)) return bad();
            (name == "--duration" ? o->duration : o->dropAfter) = d;
        } else if (name == "--offer-version") {
            if (!takeValue()) return false;
            // Versions are 1 to 32 characters of letters, digits, '.', '-' and '_': "1.3.0-rc_1"
            // passes, while "1.3 0" and "" fail.
            if (value.empty() || value.size() > 32 ||
                value.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"
                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ.-_") != std::string::npos)
                return bad();
            o->offerVersion = value;
        } else {
            *error = "unknown argument: " + args[i];
            return false;
        }
    }
    // Both ports at 0 pass, since each then gets a free port of its own. Equal non-zero ports
    // fail: "--http-port 18081" alone clashes with the default chat port.
    if (o->httpPort != 0 && o->httpPort == o->chatPort) {
        *error = "--http-port and --chat-port must differ";
        return false;
    }
    return true;
}

// Builds the help text on each call. The account lines follow SimAccounts() in its order, each
// with the number, the uid and the state.
std::string SimUsage() {
    std::string text =
        "usage: qxsim [options]\n"
        "A local stand-in for the QX platform: its HTTP services and its chat server, on\n"
        "127.0.0.1 only. Reads the deployment file ($QXASSISTANT_DEPLOY, else deploy.ini beside\n"
        "the executable) for the HTTP credentials and the device token it accepts.\n"
        "\n"
        "  --http-port N        HTTP services (default 18080; 0 picks a free port)\n"
        "  --chat-port N        chat server (default 18081; 0 picks a free port)\n"
        "  --rate R             room events per second on each joined connection (default 5;\n"
        "                       0 sends none; at most 100000)\n"
        "  --burst N            events sent back to back in one burst (default 1)\n"
        "  --seed N             seed of the generated traffic (default 1)\n"
        "  --stamp              every chat text starts with #<sequence>@<microseconds since the\n"
        "                       epoch at which its frame was made>, to time it to the screen\n"
        "  --chat-only          every room event is one public chat message: --rate 2 sends 120\n"
        "                       chat messages a minute\n"
        "  --viewers N          chat comes from N viewers only (1-20), each always under the same\n"
        "                       nickname, so they repeat themselves (votes, song requests)\n"
        "  --duration S         exit after S seconds (default: run until interrupted)\n"
        "  --drop-after S       close every chat connection S seconds after it was accepted\n"
        "  --mute-after S       S seconds after the start, the chat server keeps every connection\n"
        "                       open and keeps reading but sends nothing, answers included\n"
        "  --mute-for S         how long the mute lasts (default 120)\n"
        "  --offair-after S     S seconds after the start, 10001 goes off the air: its live state\n"
        "                       answers not live and its room traffic stops\n"
        "  --offair-for S       how long 10001 stays off the air (default 120)\n"
        "  --dead-server-first  the chat-server lookup names a dead address (every connect to it\n"
        "                       is refused) before the live chat server\n"
        "  --hostile            mix malformed and out-of-range frames into the traffic\n"
        "  --markup             about one chat text and one nickname in ten is HTML-like markup\n"
        "                       (a script tag, an img with an onerror handler, quotes); such\n"
        "                       texts carry no stamp\n"
        "  --stall-after S      S seconds after a room is joined, send half of a traffic frame,\n"
        "                       then hold the rest and everything after it back (once per\n"
        "                       connection; requests are still read)\n"
        "  --stall-for S        how long that stall lasts (default 20)\n"
        "  --http-delay MS      answer every HTTP request MS milliseconds late (default 0)\n"
        "  --offer-version V    version the update check offers (default 1.2.0: no update)\n"
        "  --help               this text\n"
        "\n"
        "Once both servers listen it prints \"qxsim ready http=PORT chat=PORT\".\n"
        "\n"
        "Accounts (QX number: state):\n";
    for (const SimAccount& a : SimAccounts()) {
        // A not-live account is reported as not live whether or not it is locked; locking is
        // mentioned only for live ones.
        text += "  " + std::to_string(a.cuteid) + "  uid " + std::to_string(a.uid) + ", " +
                (!a.live            ? "not live"
                 : a.passwordLocked ? "live, room locked by a password"
                                    : "live") +
                "\n";
    }
    text += "  any other number is not an account\n";
    return text;
}
