/*
 * Parses qxroom's arguments in one left-to-right pass. --help stops the pass at once, each option
 * that takes a value consumes the next argument, and the single bare argument is the host's short
 * number. On failure it leaves a message in error and returns false. A missing number is reported
 * only after every argument has been read.
 */
#include "qxroom/room_options.h"

#include <cstdlib>

namespace {
// Accepts 1 to 18 decimal digits with no sign or spaces; empty text is refused. Eighteen nines
// stay below the long long limit, so atoll cannot overflow.
bool wholeNumber(const std::string& text, long long* value) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    *value = std::atoll(text.c_str());
    return true;
}
}  // namespace

bool ParseRoomOptions(const std::vector<std::string>& args, RoomOptions* options,
                      std::string* error) {
    bool haveNumber = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Arguments after --help are never checked. Those before it have already passed their
        // checks.
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            return true;
        }
        const bool takesValue = arg == "--deploy" || arg == "--count" || arg == "--seconds" ||
                                arg == "--probe-every" || arg == "--probe-wait" ||
                                arg == "--offair-check" || arg == "--history";
        // Example: "qxroom 123 --count" fails here with "--count needs a value" rather than
        // reading past the end.
        if (takesValue && i + 1 >= args.size()) {
            *error = arg + " needs a value";
            return false;
        }
        if (arg == "--deploy") {
            options->deployFile = args[++i];
        } else if (arg == "--history") {
            options->historyFile = args[++i];
            // An empty value given explicitly, such as --history "", is refused.
            if (options->historyFile.empty()) {
                *error = "--history needs a file name";
                return false;
            }
        } else if (arg == "--count") {
            // A count of 0 passes and means no limit.
            if (!wholeNumber(args[++i], &options->count)) {
                *error = "--count takes a whole number";
                return false;
            }
        } else if (arg == "--seconds") {
            char* end = nullptr;
            const std::string& text = args[++i];
            options->seconds = std::strtod(text.c_str(), &end);
            // end must reach the terminator, so "1.5s" is refused. The negated comparison also
            // refuses NaN, which strtod accepts. Zero passes and means no limit.
            if (text.empty() || *end != '\0' || !(options->seconds >= 0)) {
                *error = "--seconds takes a number of seconds";
                return false;
            }
        } else if (arg == "--probe-every" || arg == "--probe-wait" || arg == "--offair-check") {
            char* end = nullptr;
            const std::string& text = args[++i];
            const double value = std::strtod(text.c_str(), &end);
            // Example: 0.05 and 4000 fail, while 0.1 and 3600 pass. NaN fails both comparisons.
            if (text.empty() || *end != '\0' || !(value >= 0.1 && value <= 3600)) {
                *error = arg + " takes a number of seconds from 0.1 to 3600";
                return false;
            }
            (arg == "--probe-every"  ? options->probeEvery
             : arg == "--probe-wait" ? options->probeWait
                                     : options->offAirCheck) = value;
        } else if (!arg.empty() && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else {
            long long number = 0;
            // Zero, "12a", 2147483648 and a second number all fail here. A negative number starts
            // with '-' and was already refused above as an unknown option.
            if (haveNumber || !wholeNumber(arg, &number) || number <= 0 || number > 2147483647) {
                *error = "the short number must be one positive whole number: " + arg;
                return false;
            }
            options->number = static_cast<int>(number);
            haveNumber = true;
        }
    }
    // Only reached when no --help was seen, so help never needs a number.
    if (!haveNumber) {
        *error = "the host's short number is missing";
        return false;
    }
    return true;
}

std::string RoomUsage() {
    return "usage: qxroom [--deploy FILE] [--count N] [--seconds S] [--probe-every S]\n"
           "              [--probe-wait S] [--offair-check S] [--history FILE] NUMBER\n"
           "Logs in to the room of the host with the short NUMBER without any window and prints\n"
           "its traffic on standard output, one JSON object per line.\n"
           "  --deploy FILE  deployment configuration (default: $QXASSISTANT_DEPLOY, then\n"
           "                 deploy.ini beside the program, then the built-in values)\n"
           "  --count N      finish after N room packets\n"
           "  --seconds S    finish S seconds after joining the room\n"
           "  --probe-every S  ask for the viewer count every S seconds while joined (60)\n"
           "  --probe-wait S   count the link as lost after S silent seconds after one (20)\n"
           "  --offair-check S  ask an off-air host's live state again every S seconds (60)\n"
           "  --history FILE   record the room's events in the history database FILE, as the\n"
           "                   program does (read it with qxhistory --db FILE)\n"
           "The room is never given up: a lost link is connected again and the room joined\n"
           "again; link state changes and outages are printed as lines too.\n"
           "Exit status: 0 done, 1 bad command line, 2 not an account, 3 the host is not live,\n"
           "4 the room is password-locked, 5 no answer or network failure.\n";
}
