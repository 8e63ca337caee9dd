/*
 * Keeps a table with one row of texts per language code and picks a row for the caller. The choice
 * has two stages: _vrel_error_texts settles which code counts, the owner's or else the initial
 * one, and _vrel_error_texts_for_language looks that code up. Both return references into the
 * table, which lives as long as the program, so callers need not copy the result. The names in
 * braces are still unfilled here and are replaced by name later, so a translation may move them
 * but must keep their spelling.
 */
#include "errors/error_texts.h"

#include "base/utf8_text.h"

namespace lumivane {

// clang-format off
const std::array<std::pair<std::string_view, VrelErrorTexts>, 5> VREL_ERROR_TEXTS{{
    {"DE",
     {
         .memory = "Dieses Bild ist für den verfügbaren Arbeitsspeicher zu groß.\n\n"
             "Bitte wählen Sie ein kleineres Bild oder schließen Sie andere Programme und versuchen Sie es erneut.",
         .generic = "Die KI konnte dieses Bild nicht verarbeiten.\n\n"
             "Möglicherweise ist es zu groß für den Arbeitsspeicher. Bitte versuchen Sie es mit einem kleineren oder anderen Bild.",
         .details = "Details für den Support:\n"
             "{path}",
         .large_title = "Sehr großes Bild",
         .large_text = "Dieses Bild hat {mp} Megapixel ({w} × {h} Pixel).\n\n"
             "Die Verarbeitung kann sehr lange dauern oder wegen zu wenig Arbeitsspeicher fehlschlagen.\n\n"
             "Trotzdem fortfahren?",
     }},
    {"EN",
     {
         .memory = "This image is too large for the available memory.\n\n"
             "Please choose a smaller image, or close other programs and try again.",
         .generic = "The AI could not process this image.\n\n"
             "It may be too large for the available memory. Please try a smaller or different image.",
         .details = "Details for support:\n"
             "{path}",
         .large_title = "Very large image",
         .large_text = "This image has {mp} megapixels ({w} × {h} pixels).\n\n"
             "Processing may take a very long time or fail because of insufficient memory.\n\n"
             "Continue anyway?",
     }},
    {"ES",
     {
         .memory = "Esta imagen es demasiado grande para la memoria disponible.\n\n"
             "Elija una imagen más pequeña o cierre otros programas e inténtelo de nuevo.",
         .generic = "La IA no pudo procesar esta imagen.\n\n"
             "Quizá sea demasiado grande para la memoria disponible. Pruebe con una imagen más pequeña o diferente.",
         .details = "Detalles para el soporte:\n"
             "{path}",
         .large_title = "Imagen muy grande",
         .large_text = "Esta imagen tiene {mp} megapíxeles ({w} × {h} píxeles).\n\n"
             "El procesamiento puede tardar mucho o fallar por falta de memoria.\n\n"
             "¿Continuar de todos modos?",
     }},
    {"FR",
     {
         .memory = "Cette image est trop grande pour la mémoire disponible.\n\n"
             "Choisissez une image plus petite ou fermez d'autres programmes, puis réessayez.",
         .generic = "L'IA n'a pas pu traiter cette image.\n\n"
             "Elle est peut-être trop grande pour la mémoire disponible. Essayez avec une image plus petite ou différente.",
         .details = "Détails pour l'assistance :\n"
             "{path}",
         .large_title = "Image très grande",
         .large_text = "Cette image fait {mp} mégapixels ({w} × {h} pixels).\n\n"
             "Le traitement peut être très long ou échouer par manque de mémoire.\n\n"
             "Continuer quand même ?",
     }},
    {"IT",
     {
         .memory = "Questa immagine è troppo grande per la memoria disponibile.\n\n"
             "Scegli un'immagine più piccola oppure chiudi altri programmi e riprova.",
         .generic = "L'IA non è riuscita a elaborare questa immagine.\n\n"
             "Forse è troppo grande per la memoria disponibile. Prova con un'immagine più piccola o diversa.",
         .details = "Dettagli per l'assistenza:\n"
             "{path}",
         .large_title = "Immagine molto grande",
         .large_text = "Questa immagine ha {mp} megapixel ({w} × {h} pixel).\n\n"
             "L'elaborazione può richiedere molto tempo o fallire per mancanza di memoria.\n\n"
             "Continuare comunque?",
     }},
}};
// clang-format on

const VrelErrorTexts& _vrel_error_texts_for_language(std::string_view language) {
    // The codes in the table are upper case and the comparison below is exact, so "fr" has to
    // become "FR" first. The whole code must match: "de-AT" turns into "DE-AT", fits no row and
    // ends with the EN texts.
    const std::string code = to_upper_ascii(language);
    // Filled in while the loop walks the table: for "DE" the loop returns before it reaches the EN
    // row, for an unknown code the pointer is set by the time the loop ends.
    const VrelErrorTexts* fallback = nullptr;
    for (const auto& [entry_code, texts] : VREL_ERROR_TEXTS) {
        if (entry_code == code) {
            return texts;
        }
        if (entry_code == VREL_ERROR_TEXTS_FALLBACK_LANGUAGE) {
            fallback = &texts;
        }
    }
    // The dereference relies on the table holding a row whose code equals
    // VREL_ERROR_TEXTS_FALLBACK_LANGUAGE, so the constant and the rows must be changed together.
    return *fallback;
}

const VrelErrorTexts& _vrel_error_texts(std::string_view owner_language,
                                        const InitialLanguageSource& initial_language) {
    try {
        // A non-empty owner language settles the choice even when the table lacks it: "PL" gives
        // the EN texts without the initial language being asked.
        if (!owner_language.empty()) {
            return _vrel_error_texts_for_language(owner_language);
        }
        // An empty std::function tests as false, so a caller may pass no source at all; control
        // then falls through to the last return.
        if (initial_language) {
            // The string from the source is a temporary, but the returned reference points into
            // the table, so it stays valid after the string is gone.
            return _vrel_error_texts_for_language(initial_language());
        }
    } catch (...) {
        // The initial language is read from a settings file and the system, which may throw; an
        // error text must never fail, so the fallback language below applies.
    }
    return _vrel_error_texts_for_language(VREL_ERROR_TEXTS_FALLBACK_LANGUAGE);
}

}  // namespace lumivane
