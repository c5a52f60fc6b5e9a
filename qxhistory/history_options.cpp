/*
 * Turns command-line words into HistoryOptions in one pass, then checks the combinations once
 * every word is read. Options may come before or after the command word. The first plain word
 * names the command; the next one names the session, but only for recap and export; any other word
 * is an error. --help succeeds as soon as it is seen, without looking at the words after it.
 */
#include "qxhistory/history_options.h"

#include "history/history_export.h"

bool ParseHistoryOptions(const std::vector<std::string>& args, HistoryOptions* o,
                         std::string* error) {
    bool haveSession = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o->help = true;
            return true;
        }
        // A value option in last place fails before its value is read, so args[++i] never reads
        // past the end.
        const bool takesValue = arg == "--db" || arg == "--format" || arg == "--kinds";
        if (takesValue && i + 1 >= args.size()) {
            *error = arg + " needs a value";
            return false;
        }
        if (arg == "--db") {
            // --db and --format are checked as their values are read; when either is repeated, the
            // last value is the one kept.
            o->db = args[++i];
            if (o->db.empty()) {
                *error = "--db needs a file name";
                return false;
            }
        } else if (arg == "--format") {
            o->format = args[++i];
            if (o->format != "jsonl" && o->format != "csv") {
                *error = "--format takes jsonl or csv";
                return false;
            }
        } else if (arg == "--kinds") {
            if (!ParseHistoryKinds(args[++i], &o->kinds, error)) return false;
        } else if (arg == "--json") {
            o->json = true;
        } else if (!arg.empty() && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (o->command == HistoryOptions::None) {
            if (arg == "list")
                o->command = HistoryOptions::List;
            else if (arg == "recap")
                o->command = HistoryOptions::Recap;
            else if (arg == "export")
                o->command = HistoryOptions::Export;
            else if (arg == "compact")
                o->command = HistoryOptions::Compact;
            else {
                *error = "unknown command " + arg;
                return false;
            }
        } else if (o->command != HistoryOptions::List && o->command != HistoryOptions::Compact &&
                   !haveSession) {
            // Only recap and export take a session, and only one: "recap 12 13" fails on "13".
            o->session = arg;
            haveSession = true;
        } else {
            *error = "unexpected argument " + arg;
            return false;
        }
    }
    if (o->command == HistoryOptions::None) {
        *error = "a command is missing";
        return false;
    }
    // These checks run after all words are read, so order does not matter: "--json recap" is
    // accepted and "list --json" is not.
    if (o->json && o->command != HistoryOptions::Recap) {
        *error = "--json belongs to recap";
        return false;
    }
    if (o->command == HistoryOptions::Export && o->format.empty()) {
        *error = "export needs --format jsonl or --format csv";
        return false;
    }
    // Both --format and --kinds are refused outside export, detected by their fields having been
    // filled.
    if (o->command != HistoryOptions::Export && (!o->format.empty() || !o->kinds.empty())) {
        *error = "--format and --kinds belong to export";
        return false;
    }
    return true;
}

std::string HistoryUsage() {
    return "usage: qxhistory [--db FILE] list\n"
           "       qxhistory [--db FILE] recap [ID|last] [--json]\n"
           "       qxhistory [--db FILE] export [ID|last] --format jsonl|csv [--kinds KINDS]\n"
           "       qxhistory [--db FILE] compact\n"
           "Reads the session history the program keeps (history.sqlite3 in its data folder).\n"
           "  list     the sessions, newest first\n"
           "  recap    the figures of one session (default: the last)\n"
           "  export   one session's events in arrival order on standard output\n"
           "  compact  give the space of removed sessions back to the disk (best while the\n"
           "           program is closed: it holds the file while it runs)\n"
           "  --db FILE     another database\n"
           "  --json        recap as one JSON object\n"
           "  --format F    jsonl (one object per event) or csv (UTF-8 with BOM)\n"
           "  --kinds LIST  only these kinds, comma-separated: chat,gift,entry,follow,viewers,gap\n"
           "Exit status: 0 done, 1 bad command line, 2 the database cannot be read or\n"
           "compacted (or the output written), 3 no such session.\n";
}
