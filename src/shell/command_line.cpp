/*
 * Turns the argument list into options, a text to print or a usage error, in two passes. The first
 * labels the arguments as tokens with classify; the second walks the tokens, pairs options with
 * their values and converts them. Bad input travels inside the parser as a thrown UsageError,
 * which parse_command_line catches and turns into an outcome, so parsing itself neither prints nor
 * exits. _parse_command_line does both, and fills COMMAND_LINE_OPTIONS only when the outcome is to
 * run. Tokens and arguments share their index, which is how the second pass finds the text of a
 * value.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/text_trim.h"
#include "base/utf8_text.h"
#include "platform/best_effort.h"
#include "platform/native_windows.h"

namespace lumivane {

CommandLineOptions COMMAND_LINE_OPTIONS;

namespace {

constexpr int HELP_EXIT_STATUS = 0;
constexpr int USAGE_ERROR_EXIT_STATUS = 2;

enum class OptionId { help, version, integrated, owner_hwnd, language, input, output };

struct OptionSpec {
    std::string_view name;
    OptionId id;
    bool takes_value;
};

constexpr OptionSpec SHORT_HELP = {"-h", OptionId::help, false};
// Tokens point into this table, so it must live for the whole run. Its order is also the order of
// candidates in an ambiguity message: "--in" could match "--integrated, --input".
constexpr OptionSpec LONG_OPTIONS[] = {
    {"--help", OptionId::help, false},
    {"--version", OptionId::version, false},
    {"--integrated", OptionId::integrated, false},
    {"--owner-hwnd", OptionId::owner_hwnd, true},
    {"--language", OptionId::language, true},
    {"--input", OptionId::input, true},
    {"--output", OptionId::output, true},
};
// The same five codes are spelled out again in the parse_language message, the usage line and the
// help text; a new language must be added to each of them.
constexpr std::string_view LANGUAGE_CHOICES[] = {"DE", "EN", "ES", "FR", "IT"};
constexpr std::string_view END_OF_OPTIONS = "--";

// Not derived from std::exception, so a handler for that type does not catch it. The message is
// only the part after "error: ".
struct UsageError {
    std::string message;
};

// One argument as the parser sees it before any value is consumed.
struct Token {
    enum class Kind { word, option, unknown_option, end_of_options };
    Kind kind = Kind::word;
    // Set exactly when kind is option, null otherwise.
    const OptionSpec* option = nullptr;
    // Absent and empty differ: "--input=" holds an empty text and counts as a value, while
    // "--input" holds nothing and makes the parser look at the next token.
    std::optional<std::string> attached_value;  // the part after "=" (or after "-h")
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "-5", "-12" and "-.5" are values, not options.
bool looks_like_negative_number(std::string_view argument) {
    // Drops the first character unchecked; classify calls this only for text of two or more
    // characters that starts with "-".
    std::string_view rest = argument.substr(1);
    const std::size_t dot = rest.find('.');
    const std::string_view whole = rest.substr(0, dot);
    for (char c : whole) {
        if (!is_digit(c)) {
            return false;
        }
    }
    if (dot == std::string_view::npos) {
        // Without a dot, whole is everything after the sign, and at least one digit is needed.
        return !whole.empty();
    }
    const std::string_view fraction = rest.substr(dot + 1);
    // The fraction needs a digit though the whole part does not: "-.5" passes and "-5." fails. A
    // second dot, as in "-1.2.3", fails in the digit loop below.
    if (fraction.empty()) {
        return false;
    }
    for (char c : fraction) {
        if (!is_digit(c)) {
            return false;
        }
    }
    return true;
}

// The tests run from special to general: "--" must be recognised before the long options, since as
// a prefix it would match all of them. For "--lang=DE" the result is the --language option with
// "DE" attached.
Token classify(const std::string& argument) {
    Token token;
    if (argument.size() < 2 || argument[0] != '-') {
        return token;  // bare word, empty text or a lone "-"
    }
    if (argument == END_OF_OPTIONS) {
        token.kind = Token::Kind::end_of_options;
        return token;
    }
    if (argument == SHORT_HELP.name) {
        token.kind = Token::Kind::option;
        token.option = &SHORT_HELP;
        return token;
    }
    if (argument.starts_with("--")) {
        // Only the first "=" separates, so "--input=a=b" attaches "a=b".
        const std::size_t equals = argument.find('=');
        const std::string_view name = std::string_view(argument).substr(0, equals);
        if (equals != std::string::npos) {
            token.attached_value = argument.substr(equals + 1);
        }
        std::vector<const OptionSpec*> matches;
        for (const OptionSpec& option : LONG_OPTIONS) {
            if (option.name == name) {
                matches = {&option};  // an exact name wins over every prefix
                break;
            }
            if (option.name.starts_with(name)) {
                matches.push_back(&option);
            }
        }
        if (matches.size() > 1) {
            std::string candidates;
            for (const OptionSpec* match : matches) {
                candidates += (candidates.empty() ? "" : ", ") + std::string(match->name);
            }
            throw UsageError{"ambiguous option: " + std::string(name) + " could match " + candidates};
        }
        if (matches.size() == 1) {
            token.kind = Token::Kind::option;
            token.option = matches.front();
            return token;
        }
        // No option matched, but the argument may still turn out to be a word, as "--note=a b"
        // does through its space. Words are read whole from the argument list and carry no
        // attached value.
        token.attached_value.reset();
    } else if (argument.starts_with(SHORT_HELP.name)) {
        token.kind = Token::Kind::option;  // "-hx": help with an attached value
        token.option = &SHORT_HELP;
        token.attached_value = argument.substr(SHORT_HELP.name.size());
        return token;
    }
    // Text with a space is taken as a value, so "-my photo.png" can follow --input. "-photo.png"
    // becomes an unknown option instead and has to be written as "--input=-photo.png".
    if (looks_like_negative_number(argument) || argument.find(' ') != std::string::npos) {
        return token;  // a value that happens to start with "-"
    }
    token.kind = Token::Kind::unknown_option;
    return token;
}

std::string argument_label(const OptionSpec& option) {
    // Both help specs share one id, so messages name both spellings whichever was typed.
    return option.id == OptionId::help ? "-h/--help" : std::string(option.name);
}

// Text that is not valid UTF-8 is replaced by an empty one and then rejected like any other
// non-number. The message quotes the value as given, untrimmed.
std::int64_t parse_owner_hwnd(const std::string& value, const OptionSpec& option) {
    // A decimal integer with an optional sign, white space around it allowed.
    const std::string text = is_valid_utf8(value) ? trim_whitespace(value) : std::string();
    // std::from_chars accepts a leading "-" but no "+", so a single "+" is taken off by hand.
    std::string_view digits = text;
    const bool plus = digits.starts_with('+');
    if (plus) {
        digits.remove_prefix(1);
    }
    std::int64_t number = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, number);
    // The plus test stops "+-5", which would otherwise be read as -5. The error covers numbers
    // beyond 64 bits, and stop != end catches leftovers as in "12x".
    if (digits.empty() || (plus && digits.starts_with('-')) || error != std::errc() || stop != end) {
        throw UsageError{"argument " + argument_label(option) + ": invalid int value: '" + value + "'"};
    }
    return number;
}

// The match is exact: "de" or " DE" is refused.
std::string parse_language(const std::string& value, const OptionSpec& option) {
    for (std::string_view choice : LANGUAGE_CHOICES) {
        if (value == choice) {
            return value;
        }
    }
    throw UsageError{"argument " + argument_label(option) + ": invalid choice: '" + value +
                     "' (choose from 'DE', 'EN', 'ES', 'FR', 'IT')"};
}

// Ends with a line break because the error line or the help text is appended directly.
std::string usage_line(std::string_view program_name) {
    return "usage: " + std::string(program_name) +
           " [-h] [--version] [--integrated] [--owner-hwnd OWNER_HWND] [--language {DE,EN,ES,FR,IT}] "
           "[--input INPUT]"
           " [--output OUTPUT]\n";
}

std::string help_text(std::string_view program_name) {
    return usage_line(program_name) +
           "\n"
           "Removes image noise from one photo at a time.\n"
           "\n"
           "options:\n"
           "  -h, --help            show this help message and exit\n"
           "  --version             show the program's version and exit\n"
           "  --integrated          run in integrated mode for a host application\n"
           "  --owner-hwnd OWNER_HWND\n"
           "                        native handle of a host window that owns the main window\n"
           "                        (decimal; 0 or below means no owner)\n"
           "  --language {DE,EN,ES,FR,IT}\n"
           "                        interface language for this run (not saved)\n"
           "  --input INPUT         photo to open when the main window is open\n"
           "  --output OUTPUT       in integrated mode: where the result is written as PNG\n";
}

}  // namespace

// Help and version return at once, so values behind them are not checked: "--help --language XX"
// shows the help, whereas "--language XX --help" is a usage error.
ParseOutcome parse_command_line(const std::vector<std::string>& arguments, std::string_view program_name) {
    ParseOutcome outcome;
    try {
        // Classify everything first, as an ambiguous option is an error wherever it stands.
        std::vector<Token> tokens;
        // One token is added per argument, which keeps the indexes equal. As this loop ends before
        // any option is acted on, "--help --o" reports the ambiguity instead of showing the help.
        for (const std::string& argument : arguments) {
            tokens.push_back(classify(argument));
            if (tokens.back().kind == Token::Kind::end_of_options) {
                break;  // what follows "--" is not read
            }
        }
        CommandLineOptions& options = outcome.options;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& token = tokens[i];
            if (token.kind != Token::Kind::option) {
                continue;  // bare words and unknown options are ignored
            }
            const OptionSpec& option = *token.option;
            if (!option.takes_value) {
                if (token.attached_value) {
                    throw UsageError{"argument " + argument_label(option) + ": ignored explicit argument '" +
                                     *token.attached_value + "'"};
                }
                if (option.id == OptionId::help) {
                    outcome.kind = ParseOutcome::Kind::help;
                    outcome.text = help_text(program_name);
                    return outcome;
                }
                if (option.id == OptionId::version) {
                    outcome.kind = ParseOutcome::Kind::version;
                    outcome.text = std::string(program_name) + " " + std::string(program_version()) + "\n";
                    return outcome;
                }
                // Of the options without a value only --integrated is left here; another such
                // option needs its own test above this line.
                options.integrated = true;
                continue;
            }
            std::string value;
            if (token.attached_value) {
                value = *token.attached_value;
            } else if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Kind::word) {
                // Moving i on consumes the value's token, so the loop does not visit it again.
                value = arguments[++i];
            } else {
                // Reached at the end of the list, but also when another option, an unknown one or
                // "--" follows, as in "--input --integrated".
                throw UsageError{"argument " + argument_label(option) + ": expected one argument"};
            }
            // Each occurrence is converted before a later one replaces it, so "--language XX
            // --language DE" still fails.
            switch (option.id) {
                case OptionId::owner_hwnd:
                    options.owner_hwnd = parse_owner_hwnd(value, option);
                    break;
                case OptionId::language:
                    options.language = parse_language(value, option);
                    break;
                case OptionId::input:
                    options.input_path = value;
                    break;
                case OptionId::output:
                    options.output_path = value;
                    break;
                // These take no value and were dealt with above; they are listed so that the
                // switch names every OptionId.
                case OptionId::help:
                case OptionId::version:
                case OptionId::integrated:
                    break;
            }
        }
        outcome.kind = ParseOutcome::Kind::run;
    } catch (const UsageError& error) {
        outcome.kind = ParseOutcome::Kind::usage_error;
        // Discards what was set before the error, so that a usage error carries only defaults.
        outcome.options = {};
        outcome.text =
            usage_line(program_name) + std::string(program_name) + ": error: " + error.message + "\n";
    }
    return outcome;
}

std::string_view program_version() {
    return LUMIVANE_VERSION;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    auto native_arguments = best_effort([] { return native_windows().command_line_arguments(); });
    if (native_arguments) {
        return std::move(*native_arguments);
    }
    // Skips the program name. With argc 0 the minimum keeps the start at argv, giving an empty
    // range instead of one that starts behind its end.
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

const CommandLineOptions& _parse_command_line(int argc, char** argv) {
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    // Uses the default program name, so messages do not depend on how the program was started.
    const ParseOutcome outcome = parse_command_line(arguments);
    switch (outcome.kind) {
        case ParseOutcome::Kind::help:
        case ParseOutcome::Kind::version:
            // A process without a standard output just drops the text.
            std::fputs(outcome.text.c_str(), stdout);
            std::fflush(stdout);
            // std::exit does not return, so the case cannot fall through. Objects local to this
            // function are not destroyed.
            std::exit(HELP_EXIT_STATUS);
        case ParseOutcome::Kind::usage_error:
            std::fputs(outcome.text.c_str(), stderr);
            std::fflush(stderr);
            std::exit(USAGE_ERROR_EXIT_STATUS);
        case ParseOutcome::Kind::run:
            break;
    }
    // The assignment takes no lock, so it has to happen before other threads read the options.
    COMMAND_LINE_OPTIONS = outcome.options;
    return COMMAND_LINE_OPTIONS;
}

}  // namespace lumivane
