#pragma once
// The language codes and the message keys every catalog must hold.

#include <array>
#include <string_view>

#include "shell/paths.h"

namespace lumivane {

// The supported languages, in the order of the catalogs, the warning lines and the flag bar.
inline constexpr std::array<std::string_view, 5> SUPPORTED_LANGUAGES = {"DE", "EN", "ES", "FR", "IT"};

inline constexpr std::string_view VREL_LANG_FILE = LANGUAGE_PREFERENCE_FILE;
inline constexpr std::string_view VREL_APP_NAME_KEY = "app_name";
inline constexpr std::string_view VREL_APP_TITLE_KEY = "app_title";

// Keys that every catalog must hold with a non-blank text, in the order of the completeness report
// and of the fallback fill.
inline constexpr std::array<std::string_view, 62> REQUIRED_LANGUAGE_KEYS = {
    "back_to_menu",
    "ai_runtime_missing",
    "ai_runtime_missing_message",
    "app_name",
    "app_title",
    "cancel_button",
    "cancelled",
    "cancelling",
    "close_program",
    "denoise_button",
    "denoise_done",
    "denoise_preparing",
    "denoise_running",
    "denoise_strength",
    "display_error_message",
    "file_dialog_open_failed_message",
    "file_dialog_open_failed_title",
    "filename_suffix_result",
    "help",
    "help_not_configured_message",
    "help_not_configured_title",
    "help_open_failed_message",
    "help_open_failed_title",
    "help_target_open_failed_message",
    "image_open_failed_message",
    "image_open_failed_title",
    "language_save_failed_message",
    "language_save_failed_title",
    "model_missing",
    "model_missing_message",
    "no_image_open",
    "original_protected_message",
    "original_protected_title",
    "open_image",
    "open_image_to_begin",
    "open_photo",
    "percent_value",
    "photo_ready",
    "preview_display_failed",
    "preview_original",
    "preview_result",
    "processing_failed_message",
    "processing_failed_title",
    "program_error_title",
    "progress",
    "progress_percent",
    "progress_zero",
    "result_saved",
    "save_failed_message",
    "save_failed_title",
    "save_result",
    "sidebar_description",
    "sidebar_title",
    "startup_failed_title",
    "startup_message",
    "unknown_error",
    "view_100",
    "view_fit",
    "view_hint",
    "workspace_title",
    "ai_app_label",
    "apply_result",
};

// Read but not required: the labels of the first and last file-type row of the open dialog, the
// preview selector's split view, and the warning of metadata left out when a photo is opened or saved.
inline constexpr std::array<std::string_view, 6> OPTIONAL_LANGUAGE_KEYS = {"filetype_images",
                                                                           "filetype_all",
                                                                           "preview_split",
                                                                           "metadata_warning_title",
                                                                           "metadata_open_warning_message",
                                                                           "metadata_save_warning_message"};

// True for one of the five codes, exactly in upper case.
constexpr bool is_supported_language(std::string_view code) {
    for (std::string_view supported : SUPPORTED_LANGUAGES) {
        if (supported == code) {
            return true;
        }
    }
    return false;
}

}  // namespace lumivane
