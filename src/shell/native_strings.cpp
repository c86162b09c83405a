/*
 * Holds the texts the shell draws itself in seven languages, and the language now in use. Codes
 * and texts stand in two tables of the same order, and a Language value is the index into both, so
 * a code goes through parse_language to an index and from there to its texts. The current language
 * is one atomic number, which exchange_current_language replaces and native_strings reads at each
 * call. Texts with names in braces are stored unfilled; fill_template puts the values in. The
 * tables are constant, so references into them stay valid for the whole run.
 */
#include "shell/native_strings.h"

#include <array>
#include <atomic>

namespace tessaline::shell {
namespace {

// The order here must be that of kNativeStringsTable and of the Language values: position 5,
// counted from 0, is "pt-BR", and the sixth block of the table holds the Brazilian texts. A new
// language goes into all three places and into kLanguageCount, because an array given fewer
// entries than its size has the rest filled with empty ones. In the same way a field left out of a
// block keeps its default. Placeholders have the same spelling in every block, while their place
// in the sentence and the spacing around them belong to the translation.
constexpr std::array<std::string_view, kLanguageCount> kLanguageCodes = {"en", "fr",    "ar", "es",
                                                                         "ja", "pt-BR", "de"};

// Indexed by Language. The page translates the shell's English command texts itself; these
// are only the texts the shell draws without it.
constexpr std::array<NativeStrings, kLanguageCount> kNativeStringsTable = {
    // English ("en")
    NativeStrings{
        .cached_suffix = " (cached)",
        .demo_label = "Demo",
        .open_item = "Open Tessaline",
        .check_updates_item = "Check for updates…",
        .quit_item = "Quit Tessaline",
        .update_available_title = "Update available",
        .update_available_message =
            "Tessaline {new} is available. You have version {current}.\n\nDownload and install it "
            "now? Tessaline restarts to finish the update.",
        .install_button = "Install and restart",
        .later_button = "Later",
        .update_failed_title = "Update failed",
        .update_failed_message = "The update could not be installed. {error}",
        .up_to_date_title = "Tessaline is up to date",
        .up_to_date_message = "Version {version} is the latest version.",
        .check_failed_title = "Update check failed",
        .check_failed_message = "Tessaline could not check for updates. {error}",
        .export_usage_title = "Export Tessaline usage",
        .export_preferences_title = "Export Tessaline preferences",
        .export_diagnostics_title = "Export Tessaline diagnostics",
        .export_filter_name = "Tessaline export",
        .import_preferences_title = "Import Tessaline preferences",
        .import_filter_name = "Preferences JSON",
        .notification_title = "Tessaline usage",
        .notice_template = "{name} · {label}: {message}.",
        .notice_low = "under 10% allowance left",
        .notice_threshold = "your usage threshold was reached",
        .notice_pace_close = "usage is close to the limit at the current pace",
        .notice_pace_risk = "usage may reach the limit before reset at the current pace",
        .notice_reset = "the allowance resets soon",
    },
    // French ("fr")
    NativeStrings{
        .cached_suffix = " (en cache)",
        .demo_label = "Démo",
        .open_item = "Ouvrir Tessaline",
        .check_updates_item = "Rechercher des mises à jour…",
        .quit_item = "Quitter Tessaline",
        .update_available_title = "Mise à jour disponible",
        .update_available_message =
            "Tessaline {new} est disponible. Vous avez la version {current}.\n\nLa télécharger et "
            "l’installer maintenant ? Tessaline redémarre pour terminer la mise à jour.",
        .install_button = "Installer et redémarrer",
        .later_button = "Plus tard",
        .update_failed_title = "Échec de la mise à jour",
        .update_failed_message = "La mise à jour n’a pas pu être installée. {error}",
        .up_to_date_title = "Tessaline est à jour",
        .up_to_date_message = "La version {version} est la plus récente.",
        .check_failed_title = "Échec de la recherche de mises à jour",
        .check_failed_message = "Tessaline n’a pas pu rechercher de mises à jour. {error}",
        .export_usage_title = "Exporter l’utilisation de Tessaline",
        .export_preferences_title = "Exporter les préférences de Tessaline",
        .export_diagnostics_title = "Exporter les diagnostics de Tessaline",
        .export_filter_name = "Export Tessaline",
        .import_preferences_title = "Importer des préférences Tessaline",
        .import_filter_name = "Préférences JSON",
        .notification_title = "Utilisation de Tessaline",
        .notice_template = "{name} · {label} : {message}.",
        .notice_low = "moins de 10 % du quota restant",
        .notice_threshold = "votre seuil d’utilisation est atteint",
        .notice_pace_close = "l’utilisation approche de la limite au rythme actuel",
        .notice_pace_risk =
            "l’utilisation pourrait atteindre la limite avant la réinitialisation au rythme actuel",
        .notice_reset = "le quota se réinitialise bientôt",
    },
    // Arabic ("ar")
    NativeStrings{
        .cached_suffix = " (مخزّن مؤقتًا)",
        .demo_label = "تجريبي",
        .open_item = "فتح Tessaline",
        .check_updates_item = "البحث عن تحديثات…",
        .quit_item = "إنهاء Tessaline",
        .update_available_title = "يتوفر تحديث",
        .update_available_message = "يتوفر Tessaline {new}. لديك الإصدار {current}.\n\nهل تريد "
                                    "تنزيله وتثبيته الآن؟ يُعاد تشغيل Tessaline لإكمال التحديث.",
        .install_button = "التثبيت وإعادة التشغيل",
        .later_button = "لاحقًا",
        .update_failed_title = "تعذّر التحديث",
        .update_failed_message = "تعذّر تثبيت التحديث. {error}",
        .up_to_date_title = "Tessaline محدَّث",
        .up_to_date_message = "الإصدار {version} هو أحدث إصدار.",
        .check_failed_title = "تعذّر البحث عن تحديثات",
        .check_failed_message = "تعذّر على Tessaline البحث عن تحديثات. {error}",
        .export_usage_title = "تصدير استخدام Tessaline",
        .export_preferences_title = "تصدير تفضيلات Tessaline",
        .export_diagnostics_title = "تصدير تشخيصات Tessaline",
        .export_filter_name = "ملف تصدير Tessaline",
        .import_preferences_title = "استيراد تفضيلات Tessaline",
        .import_filter_name = "تفضيلات JSON",
        .notification_title = "استخدام Tessaline",
        .notice_template = "{name} · {label}: {message}.",
        .notice_low = "تبقّى أقل من 10% من الحصة",
        .notice_threshold = "بلغ الاستخدام الحدّ الذي حدّدته",
        .notice_pace_close = "يقترب الاستخدام من الحدّ بالوتيرة الحالية",
        .notice_pace_risk = "قد يبلغ الاستخدام الحدّ قبل إعادة الضبط بالوتيرة الحالية",
        .notice_reset = "تُعاد الحصة قريبًا",
    },
    // Spanish ("es")
    NativeStrings{
        .cached_suffix = " (en caché)",
        .demo_label = "Demo",
        .open_item = "Abrir Tessaline",
        .check_updates_item = "Buscar actualizaciones…",
        .quit_item = "Salir de Tessaline",
        .update_available_title = "Actualización disponible",
        .update_available_message =
            "Tessaline {new} está disponible. Tienes la versión {current}.\n\n¿Descargarla e "
            "instalarla ahora? Tessaline se reinicia para terminar la actualización.",
        .install_button = "Instalar y reiniciar",
        .later_button = "Más tarde",
        .update_failed_title = "No se pudo actualizar",
        .update_failed_message = "No se pudo instalar la actualización. {error}",
        .up_to_date_title = "Tessaline está actualizado",
        .up_to_date_message = "La versión {version} es la más reciente.",
        .check_failed_title = "No se pudieron buscar actualizaciones",
        .check_failed_message = "Tessaline no pudo buscar actualizaciones. {error}",
        .export_usage_title = "Exportar el uso de Tessaline",
        .export_preferences_title = "Exportar las preferencias de Tessaline",
        .export_diagnostics_title = "Exportar los diagnósticos de Tessaline",
        .export_filter_name = "Exportación de Tessaline",
        .import_preferences_title = "Importar preferencias de Tessaline",
        .import_filter_name = "Preferencias JSON",
        .notification_title = "Uso de Tessaline",
        .notice_template = "{name} · {label}: {message}.",
        .notice_low = "queda menos del 10 % de la cuota",
        .notice_threshold = "se alcanzó tu umbral de uso",
        .notice_pace_close = "el uso está cerca del límite al ritmo actual",
        .notice_pace_risk =
            "el uso podría alcanzar el límite antes del restablecimiento al ritmo actual",
        .notice_reset = "la cuota se restablece pronto",
    },
    // Japanese ("ja")
    NativeStrings{
        .cached_suffix = "（キャッシュ）",
        .demo_label = "デモ",
        .open_item = "Tessaline を開く",
        .check_updates_item = "アップデートを確認…",
        .quit_item = "Tessaline を終了",
        .update_available_title = "アップデートがあります",
        .update_available_message = "Tessaline {new} を利用できます。現在のバージョンは {current} "
                                    "です。\n\n今すぐダウンロードしてインストールしますか？アップデ"
                                    "ートを完了するために Tessaline が再起動します。",
        .install_button = "インストールして再起動",
        .later_button = "後で",
        .update_failed_title = "アップデートに失敗しました",
        .update_failed_message = "アップデートをインストールできませんでした。{error}",
        .up_to_date_title = "Tessaline は最新です",
        .up_to_date_message = "バージョン {version} が最新バージョンです。",
        .check_failed_title = "アップデートを確認できませんでした",
        .check_failed_message = "Tessaline はアップデートを確認できませんでした。{error}",
        .export_usage_title = "Tessaline の使用状況を書き出す",
        .export_preferences_title = "Tessaline の設定を書き出す",
        .export_diagnostics_title = "Tessaline の診断情報を書き出す",
        .export_filter_name = "Tessaline 書き出しファイル",
        .import_preferences_title = "Tessaline の設定を読み込む",
        .import_filter_name = "設定 JSON",
        .notification_title = "Tessaline 使用状況",
        .notice_template = "{name} · {label}：{message}。",
        .notice_low = "利用枠の残りが 10% 未満です",
        .notice_threshold = "設定した使用量のしきい値に達しました",
        .notice_pace_close = "現在のペースでは使用量が上限に近づいています",
        .notice_pace_risk = "現在のペースではリセット前に上限に達する可能性があります",
        .notice_reset = "まもなく利用枠がリセットされます",
    },
    // Brazilian Portuguese ("pt-BR")
    NativeStrings{
        .cached_suffix = " (em cache)",
        .demo_label = "Demonstração",
        .open_item = "Abrir o Tessaline",
        .check_updates_item = "Procurar atualizações…",
        .quit_item = "Sair do Tessaline",
        .update_available_title = "Atualização disponível",
        .update_available_message =
            "O Tessaline {new} está disponível. Você tem a versão {current}.\n\nBaixar e instalar "
            "agora? O Tessaline reinicia para concluir a atualização.",
        .install_button = "Instalar e reiniciar",
        .later_button = "Mais tarde",
        .update_failed_title = "Falha na atualização",
        .update_failed_message = "Não foi possível instalar a atualização. {error}",
        .up_to_date_title = "O Tessaline está atualizado",
        .up_to_date_message = "A versão {version} é a mais recente.",
        .check_failed_title = "Falha ao procurar atualizações",
        .check_failed_message = "O Tessaline não conseguiu procurar atualizações. {error}",
        .export_usage_title = "Exportar o uso do Tessaline",
        .export_preferences_title = "Exportar as preferências do Tessaline",
        .export_diagnostics_title = "Exportar os diagnósticos do Tessaline",
        .export_filter_name = "Exportação do Tessaline",
        .import_preferences_title = "Importar preferências do Tessaline",
        .import_filter_name = "Preferências JSON",
        .notification_title = "Uso do Tessaline",
        .notice_template = "{name} · {label}: {message}.",
        .notice_low = "resta menos de 10% da cota",
        .notice_threshold = "seu limite de uso foi atingido",
        .notice_pace_close = "o uso está perto do limite no ritmo atual",
        .notice_pace_risk = "o uso pode atingir o limite antes da renovação no ritmo atual",
        .notice_reset = "a cota é renovada em breve",
    },
    // German ("de")
    NativeStrings{
        .cached_suffix = " (zwischengespeichert)",
        .demo_label = "Demo",
        .open_item = "Tessaline öffnen",
        .check_updates_item = "Nach Updates suchen …",
        .quit_item = "Tessaline beenden",
        .update_available_title = "Update verfügbar",
        .update_available_message =
            "Tessaline {new} ist verfügbar. Sie haben Version {current}.\n\nJetzt herunterladen "
            "und installieren? Tessaline startet neu, um das Update abzuschließen.",
        .install_button = "Installieren und neu starten",
        .later_button = "Später",
        .update_failed_title = "Update fehlgeschlagen",
        .update_failed_message = "Das Update konnte nicht installiert werden. {error}",
        .up_to_date_title = "Tessaline ist auf dem neuesten Stand",
        .up_to_date_message = "Version {version} ist die neueste Version.",
        .check_failed_title = "Updatesuche fehlgeschlagen",
        .check_failed_message = "Tessaline konnte nicht nach Updates suchen. {error}",
        .export_usage_title = "Tessaline-Nutzung exportieren",
        .export_preferences_title = "Tessaline-Einstellungen exportieren",
        .export_diagnostics_title = "Tessaline-Diagnose exportieren",
        .export_filter_name = "Tessaline-Export",
        .import_preferences_title = "Tessaline-Einstellungen importieren",
        .import_filter_name = "Einstellungen (JSON)",
        .notification_title = "Tessaline-Nutzung",
        .notice_template = "{name} · {label}: {message}.",
        .notice_low = "weniger als 10 % des Kontingents übrig",
        .notice_threshold = "Ihr Nutzungsschwellenwert wurde erreicht",
        .notice_pace_close = "die Nutzung liegt beim aktuellen Tempo nahe am Limit",
        .notice_pace_risk =
            "die Nutzung könnte beim aktuellen Tempo vor dem Zurücksetzen das Limit erreichen",
        .notice_reset = "das Kontingent wird bald zurückgesetzt",
    },
};

// The number of the Language in use, English until it is exchanged. It has a constant initial
// value, so even code that runs during static initialisation finds English here. Being atomic, it
// can be read on one thread while another replaces it, without a lock: the reader gets the old
// language or the new one.
std::atomic<std::uint8_t> current_language_value{static_cast<std::uint8_t>(Language::En)};

} // namespace

// Compares the code exactly with each known one: "pt-BR" gives position 5, while "pt", "pt-br" and
// "fr-CA" give nothing. There is no fallback to a related language or to English here; the caller
// decides what an unknown code means.
std::optional<Language> parse_language(std::string_view code) {
    for (std::size_t index = 0; index < kLanguageCodes.size(); ++index) {
        if (kLanguageCodes[index] == code) {
            // The position becomes the Language value as it is, which is right only while the
            // enumeration numbers its values from 0 in the order of the codes.
            return static_cast<Language>(index);
        }
    }
    return std::nullopt;
}

// The inverse of parse_language: "ja" parses to position 4, and position 4 gives "ja" again. The
// view points at a string literal, so it stays valid after the call.
std::string_view language_code(Language language) {
    // The index is not checked, so the argument must be one of the listed languages; a value cast
    // from 7 or more would read beyond the array.
    return kLanguageCodes[static_cast<std::size_t>(language)];
}

const NativeStrings& native_strings_of(Language language) {
    // Hands out a reference into the constant table, so nothing is copied and the caller may keep
    // it. The index has the same precondition as in language_code.
    return kNativeStringsTable[static_cast<std::size_t>(language)];
}

Language current_language() {
    // The cast back is valid because the number is only ever written from Language values, at its
    // start and in exchange_current_language.
    return static_cast<Language>(current_language_value.load());
}

Language exchange_current_language(Language language) {
    // One atomic step stores the new language and returns the very one it replaced. With a load
    // followed by a store, two callers could both see the same previous language; here, when
    // French and then German replace English, the first call gets English and the second gets
    // French.
    return static_cast<Language>(
        current_language_value.exchange(static_cast<std::uint8_t>(language)));
}

// Looks the language up once per call. A caller that keeps the reference has all its texts in one
// language even if the language changes meanwhile, whereas separate calls for a title and its
// button could fall on either side of a change. A reference taken earlier does not follow the
// change.
const NativeStrings& native_strings() {
    return native_strings_of(current_language());
}

// Replaces {name} by its value wherever it occurs. The pairs are applied one after the other, each
// to the result of the one before, so their order matters when a value itself contains a later
// pair's placeholder. A placeholder without a pair stays in the text as written, and a pair
// without a placeholder changes nothing. The views passed in need to live just until the call
// returns, because the result owns its characters.
std::string
fill_template(std::string_view text,
              std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
    std::string result(text);
    for (const auto& [name, value] : pairs) {
        // Names are passed without braces: "new" is searched for as "{new}", so the plain word
        // elsewhere in a text is left alone.
        std::string placeholder;
        placeholder.reserve(name.size() + 2);
        placeholder.append("{").append(name).append("}");
        // The text is rebuilt in a second string instead of being edited in place, so positions
        // found in the old one stay correct whatever the length of the value.
        std::string next;
        std::size_t from = 0;
        // With "2.0" for version, "Version {version} is the latest version." has its placeholder
        // at 8. The 8 characters before it and "2.0" go into next, and from becomes 8 + 9 = 17.
        // The search from 17 finds nothing more, and the rest from there completes "Version 2.0 is
        // the latest version."
        for (auto at = result.find(placeholder); at != std::string::npos;
             at = result.find(placeholder, from)) {
            next.append(result, from, at - from).append(value);
            // The search goes on behind the placeholder in the old string, so a value that
            // contains its own placeholder is not expanded again and cannot keep the loop running.
            // The placeholder has at least its two braces, so the position grows at each match.
            from = at + placeholder.size();
        }
        // Adds what follows the last match, or the entire text when there was none. Where a
        // placeholder ends the text, as {error} does in the English failure messages, from equals
        // the length, which append accepts and adds nothing for.
        next.append(result, from);
        // The next pair searches this string, with the values of the earlier pairs already in it.
        result = std::move(next);
    }
    return result;
}

} // namespace tessaline::shell
