/*
 * Turns the command line into options, a request for help or the version, or a usage error with
 * its text, and derives the result paths from the options. One pass over the arguments collects
 * options and positional names; only after it are the names split into inputs and output, because
 * that depends on whether --output-dir appeared anywhere. The first mistake ends the parse. The
 * format names in the usage and in the error texts come from the IMAGE_FORMATS table, so they
 * follow it when it changes.
 */
#include "cli/denoise_arguments.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "base/utf8_text.h"

namespace lumivane {
namespace {

constexpr double MINIMUM_STRENGTH = 0.0;
constexpr double MAXIMUM_STRENGTH = 100.0;
constexpr std::string_view OUTPUT_SUFFIX = "_denoised";

// Every extension of the formats the tool writes: ".png", ".jpg", ".jpeg"...
std::vector<std::string_view> written_extensions() {
    std::vector<std::string_view> extensions;
    for (const ImageFormat& format : IMAGE_FORMATS) {
        if (format.written_by_tool) {
            const std::vector<std::string_view> own = extensions_of(format);
            extensions.insert(extensions.end(), own.begin(), own.end());
        }
    }
    return extensions;
}

// The names --format shows for the formats the tool writes: each one's first extension without the
// dot ("png", "jpg"...); the others are taken as well.
std::vector<std::string_view> shown_format_names() {
    std::vector<std::string_view> names;
    for (const ImageFormat& format : IMAGE_FORMATS) {
        if (format.written_by_tool) {
            // Relies on a written format having at least one extension, with its dot in front:
            // ".jpg" becomes "jpg".
            names.push_back(extensions_of(format).front().substr(1));
        }
    }
    return names;
}

// "a, b or c" with separator ", " and last_separator " or ".
std::string joined(const std::vector<std::string_view>& items, std::string_view separator,
                   std::string_view last_separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The test for the first item comes before the one for the last, so a single item gets no
        // separator. Three items give "png", then ", jpg", then " or webp".
        text.append(i == 0 ? "" : i + 1 == items.size() ? last_separator : separator).append(items[i]);
    }
    return text;
}

// The whole text as a finite number.
std::optional<double> parse_number(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars ignores the locale and skips neither blanks nor a plus sign, so " 5" and "+5"
    // fail. "80%" stops at the percent sign, short of the end, and is refused too. "inf" and "nan"
    // do parse, which is why the finite test is needed.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parse_strength(const std::string& text) {
    const std::optional<double> value = parse_number(text);
    // Both limits are allowed values: 0 and 100 pass, 100.5 does not.
    if (!value || *value < MINIMUM_STRENGTH || *value > MAXIMUM_STRENGTH) {
        return std::nullopt;
    }
    return value;
}

// A ceiling in megapixels: a number above 0.
std::optional<double> parse_megapixels(const std::string& text) {
    const std::optional<double> value = parse_number(text);
    if (!value || *value <= 0.0) {
        return std::nullopt;
    }
    return value;
}

// Builds a fresh result, so options read before the mistake do not reach the caller; its options
// hold their defaults.
ParsedDenoiseArguments usage_error(std::string message) {
    ParsedDenoiseArguments parsed;
    parsed.kind = ParsedDenoiseArguments::Kind::UsageError;
    parsed.error = std::move(message);
    return parsed;
}

}  // namespace

ParsedDenoiseArguments parse_denoise_arguments(const std::vector<std::string>& arguments) {
    ParsedDenoiseArguments parsed;
    DenoiseToolOptions& options = parsed.options;
    std::vector<std::filesystem::path> positional;
    std::optional<SaveFormat> format;
    // options.strength starts with a default value and cannot show whether the option was given,
    // so it needs this flag. The other options that take a value are optionals, and an empty one
    // means not given yet.
    bool strength_given = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Tested before options_ended, so a lone "-" is refused after "--" as well. One that
        // follows an option as its value is consumed further down and does not come through here.
        if (argument == "-") {
            return usage_error(
                "\"-\" (standard input or output) is not supported: name a file (a file called \"-\" is "
                "./-)");
        }
        // The size test must come before argument[0], since an argument may be empty; an empty one
        // counts as a name. After "--", a photo called "-beach.jpg" is a name too.
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            positional.push_back(path_from_utf8(argument));
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // Returns at once, so what follows is not looked at: "--help --bogus" gives the help,
        // while "--bogus --help" is a usage error.
        if (argument == "-h" || argument == "--help") {
            parsed.kind = ParsedDenoiseArguments::Kind::Help;
            return parsed;
        }
        if (argument == "--version") {
            parsed.kind = ParsedDenoiseArguments::Kind::Version;
            return parsed;
        }
        // This option takes no value. "--keep-metadata=1" does not match here and is refused below
        // as an unknown option; giving the option twice changes nothing.
        if (argument == "--keep-metadata") {
            options.keep_metadata = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        // Without an equals sign, find gives npos and the name is the whole argument. Only the
        // first sign splits, so "--model=a=b.onnx" has the value "a=b.onnx".
        const std::string name = argument.substr(0, equals);
        // Names are checked before a value is taken, so a mistyped option at the end of the line
        // is called unknown instead of lacking a value. A new option with a value needs its name
        // here and a branch below.
        if (name != "--model" && name != "--strength" && name != "--output-dir" && name != "--format" &&
            name != "--max-megapixels") {
            return usage_error("unknown option " + name);
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Steps over the next argument so that the loop does not read it again. It is taken
            // whatever it begins with: "--strength -5" has the value "-5" and fails the range
            // test, not the option test.
            value = arguments[++i];
        } else {
            return usage_error(name + " needs a value");
        }
        // Catches "--model=" and an empty argument after the name, before an empty path could be
        // stored.
        if (value.empty()) {
            return usage_error(name + " needs a value");
        }
        if (name == "--model") {
            if (options.model) {
                return usage_error("--model given twice");
            }
            options.model = path_from_utf8(value);
        } else if (name == "--output-dir") {
            if (options.output_directory) {
                return usage_error("--output-dir given twice");
            }
            options.output_directory = path_from_utf8(value);
        } else if (name == "--max-megapixels") {
            if (options.max_megapixels) {
                return usage_error("--max-megapixels given twice");
            }
            // A refused number leaves the optional empty, which the next test turns into the usage
            // error; 0 is refused, 0.5 is accepted.
            options.max_megapixels = parse_megapixels(value);
            if (!options.max_megapixels) {
                return usage_error("--max-megapixels takes a number above 0, not \"" + value + "\"");
            }
        } else if (name == "--format") {
            if (format) {
                return usage_error("--format given twice");
            }
            format = tool_format_called(value);
            if (!format) {
                return usage_error("--format takes " + joined(shown_format_names(), ", ", " or ") +
                                   ", not \"" + value + "\"");
            }
        } else {
            // Only --strength is left at this point, because the name check above let five names
            // through and four have their own branches. A name added there without a branch would
            // be read as a strength.
            const std::optional<double> strength = parse_strength(value);
            if (!strength) {
                return usage_error("--strength takes a number from 0 to 100, not \"" + value + "\"");
            }
            if (strength_given) {
                return usage_error("--strength given twice");
            }
            strength_given = true;
            options.strength = *strength;
        }
    }
    // Decided after the loop because options may stand in any order, also behind the names. With
    // an output folder all positional names are inputs; without one there must be exactly two, the
    // input and the output.
    if (options.output_directory) {
        if (positional.empty()) {
            return usage_error("no input photo given");
        }
        options.inputs = std::move(positional);
        options.format = format.value_or(SaveFormat::Png);
    } else {
        if (positional.size() != 2) {
            return usage_error(positional.size() < 2 ? "INPUT and OUTPUT are needed"
                                                     : "more than one INPUT needs --output-dir");
        }
        // Refused instead of ignored, as the format comes from the output name here and a second
        // source could contradict it.
        if (format) {
            return usage_error("--format goes with --output-dir; OUTPUT's extension names its format");
        }
        options.inputs = {positional[0]};
        options.output = positional[1];
        // Never one format's data under another format's name: refused before any work.
        const std::optional<SaveFormat> named = save_format_named_by(options.output);
        if (!named) {
            return usage_error("cannot tell the format of " + quoted_path(options.output) +
                               ": name the result " + joined(written_extensions(), ", ", " or "));
        }
        options.format = *named;
    }
    return parsed;
}

// Ends with a line feed, and the help text begins with it. The format list is joined with bars on
// both separators, as in "png|jpg".
std::string denoise_usage_text() {
    return "usage: lumivane-denoise [--model PATH] [--strength 0..100] [--max-megapixels N] "
           "[--keep-metadata]\n"
           "                        INPUT OUTPUT\n"
           "       lumivane-denoise [--model PATH] [--strength 0..100] [--max-megapixels N] "
           "[--keep-metadata]\n"
           "                        --output-dir DIR [--format " +
           joined(shown_format_names(), "|", "|") + "] INPUT...\n";
}

std::string denoise_help_text(const std::filesystem::path& model_folder,
                              const std::filesystem::path& shipped_model) {
    // The limits, the default strength, the format names and the exit statuses are written out as
    // plain text here. Changing the constants or the format table does not change these sentences,
    // so they must be edited along with them.
    return denoise_usage_text() +
           "\n"
           "Removes image noise from photos with Lumivane's denoising model, without opening a window.\n"
           "\n"
           "Photos (PNG, JPEG, WebP, BMP and others) are read as 8-bit RGB; the result is written in the\n"
           "format that OUTPUT's extension names: .png as PNG, .jpg/.jpeg as JPEG (quality 95, 4:4:4\n"
           "colour), .webp as WebP (quality 95), .tif/.tiff as TIFF (lossless); any other name is refused.\n"
           "An input photo and the model are never written over, nor is anything that is not a regular\n"
           "file (a device, a pipe); a result only appears once complete. Inputs must be regular files.\n"
           "The result keeps the photo's colour profile and orientation, so that it looks as the photo\n"
           "does; its pixels stay as the photo stores them.\n"
           "\n"
           "The model, in this order: --model PATH; else the model in Lumivane's model folder\n"
           "  " +
           path_to_utf8(model_folder) +
           "\n"
           "(SCUNet-GAN.onnx, else the first *.onnx whose name contains \"scunet\"); else the network that\n"
           "ships with the program\n"
           "  " +
           path_to_utf8(shipped_model) +
           "\n"
           "\n"
           "options:\n"
           "  --model PATH       the ONNX model to use\n"
           "  --strength N       how much of the denoised image replaces the photo, 0 to 100 (default 100)\n"
           "  --output-dir DIR   write each result into DIR as NAME_denoised.png (or --format's extension)\n"
           "  --format FORMAT    with --output-dir: png (the default), jpg, webp or tif\n"
           "  --max-megapixels N refuse photos of more than N million pixels (without it, only photos\n"
           "                     that cannot fit into the memory available are refused)\n"
           "  --keep-metadata    also keep the photo's EXIF (camera, date, place...) and XMP, without the\n"
           "                     EXIF thumbnail and with the result's true size\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Progress is shown on the standard error stream when it is a terminal. Ctrl+C (or SIGTERM,\n"
           "SIGHUP) ends the tool at once; a result being written is removed, nothing more is written.\n"
           "\n"
           "exit status: 0 all photos denoised, 1 a photo failed (each failure is named on the standard\n"
           "error stream), 2 usage error, 130 cancelled by Ctrl+C, 143 ended by SIGTERM or SIGHUP\n";
}

std::vector<std::filesystem::path> denoise_targets(const DenoiseToolOptions& options) {
    // The result has one path per input in the same order, and run_denoise_photos pairs them by
    // index. This branch gives a single path, which fits because the parser stores a single input
    // when there is no output folder.
    if (!options.output_directory) {
        return {options.output};
    }
    std::vector<std::filesystem::path> targets;
    for (const auto& input : options.inputs) {
        std::filesystem::path name = input.filename();
        // Only the last extension goes: "beach.old.jpg" becomes "beach.old", then
        // "beach.old_denoised.png". The new extension is appended, because replacing it after the
        // suffix would cut off ".old_denoised". Inputs of the same name from different folders get
        // the same target, which the run checks for.
        name.replace_extension();
        name += OUTPUT_SUFFIX;
        name += result_extension(options.format);
        targets.push_back(*options.output_directory / name);
    }
    return targets;
}

}  // namespace lumivane
