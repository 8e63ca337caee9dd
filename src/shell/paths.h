#pragma once
// The per-user and per-installation folders and files of the program. The globals are computed
// once during start-up (steps 4 and 9) and stay fixed for the run; tests may set them directly.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lumivane {

inline constexpr std::string_view VREL_AI_FILE = "SCUNet-GAN.onnx";
inline constexpr std::string_view MAKER_DATA_FOLDER = "IN-VRELSOFT-TI";
inline constexpr std::string_view AI_LIBRARY_FOLDER = "AI-Bibliothek";
inline constexpr std::string_view LOGS_FOLDER = "logs";
inline constexpr std::string_view SETTINGS_FOLDER = "tovasett";
inline constexpr std::string_view VREL_LANGUAGES_FILE = "languages.json";
inline constexpr std::string_view VREL_FOLDER_FILE = "lumivane.txt";
inline constexpr std::string_view LANGUAGE_PREFERENCE_FILE = "lumivane.bin";
inline constexpr std::string_view VREL_ICON_FILE = "_VREL_icon.ico";
inline constexpr std::string_view STARTUP_LOG_FILE = "startup_error.log";
inline constexpr std::string_view HEADER_LOGO_FILE = "l.png";
// The denoising network that ships beside the programs, below the runtime base directory.
inline constexpr std::string_view SHIPPED_MODEL_FILE = "models/lumivane-denoiser.onnx";
// The flag image of each language code, in language order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> VREL_FLAG_FILES = {{
    {"DE", "flag_de.png"},
    {"EN", "flag_en.png"},
    {"ES", "flag_es.png"},
    {"FR", "flag_fr.png"},
    {"IT", "flag_it.png"},
}};

extern std::filesystem::path APPDATA_DIRECTORY;       // APPDATA, else home / AppData / Roaming
extern std::filesystem::path MAKER_DATA_DIRECTORY;    // APPDATA_DIRECTORY / "IN-VRELSOFT-TI"
extern std::filesystem::path VREL_AI_DIR;             // maker data / "AI-Bibliothek"
extern std::filesystem::path VREL_AI_PATH;            // VREL_AI_DIR / VREL_AI_FILE
extern std::filesystem::path LOGS_DIRECTORY;          // maker data / "logs"
extern std::filesystem::path VREL_REG_PATH;           // APPDATA_DIRECTORY / "tovasett"
extern std::filesystem::path RUNTIME_BASE_DIRECTORY;  // folder of the running executable

// Start-up step 4: APPDATA_DIRECTORY and everything below it (model folder, logs folder).
void compute_appdata_paths();
// Start-up step 9: the settings folder and the runtime base directory.
void compute_settings_and_runtime_paths();

// The running executable's file: the system's answer on Windows, the process's own link elsewhere;
// nothing when neither names it.
std::optional<std::filesystem::path> executable_file();

std::filesystem::path _appdata_directory();
std::filesystem::path _runtime_base_directory();
std::filesystem::path _languages_path();
std::filesystem::path _flag_image_path(std::string_view language_code);
std::filesystem::path _icon_path();
std::filesystem::path _folderpx1_path();
std::filesystem::path _language_preference_path();
std::filesystem::path startup_log_path();
std::filesystem::path shipped_model_path();

// The user's home folder (HOME off Windows, the profile folder on Windows).
std::filesystem::path home_directory();
// Expands a leading "~" (alone or followed by a separator) to the home folder.
std::filesystem::path expand_user(const std::filesystem::path& path);

std::filesystem::path _load_last_image_directory();
void _save_last_image_directory(const std::filesystem::path& photo_path);
std::filesystem::path _windows_pictures_directory();

}  // namespace lumivane
