/*
 * Checks the interface texts of the shell: their exact wording in each language, the codes that
 * name the languages, the current language that readers follow, and the filling of placeholders.
 * The expected wording sits in a table with one row per language and one column per text, and
 * texts_of flattens a record into the same column order so that rows can be compared by position.
 * The current language is state outside the test objects, so the fixture puts it back to English
 * after each test. Templates are fetched by explicit language and do not depend on that state.
 */
#include "shell/native_strings.h"

#include <array>
#include <string_view>

#include <gtest/gtest.h>

namespace tessaline::shell {
namespace {

using Texts = std::array<std::string_view, 28>;

// The record's texts in their fixed order; naming each field here also pins the field names.
Texts texts_of(const NativeStrings& s) {
    // The order must match the rows of kExpected, because the comparison goes by position alone:
    // quit_item is at index 4 here and meets "Quit Tessaline" at index 4 there. Leaving a field
    // out still compiles, since an array given too few values fills the rest with empty views, and
    // the texts after the gap then fail one place off. One field too many does not compile.
    return {s.cached_suffix,
            s.demo_label,
            s.open_item,
            s.check_updates_item,
            s.quit_item,
            s.update_available_title,
            s.update_available_message,
            s.install_button,
            s.later_button,
            s.update_failed_title,
            s.update_failed_message,
            s.up_to_date_title,
            s.up_to_date_message,
            s.check_failed_title,
            s.check_failed_message,
            s.export_usage_title,
            s.export_preferences_title,
            s.export_diagnostics_title,
            s.export_filter_name,
            s.import_preferences_title,
            s.import_filter_name,
            s.notification_title,
            s.notice_template,
            s.notice_low,
            s.notice_threshold,
            s.notice_pace_close,
            s.notice_pace_risk,
            s.notice_reset};
}

// Every text as the product defines it, in language order; kept apart from the program's own
// table so that an edit there shows up here.
constexpr std::array<Texts, kLanguageCount> kExpected = {{
    // English
    {{
        " (cached)",
        "Demo",
        "Open Tessaline",
        "Check for updates…",
        "Quit Tessaline",
        "Update available",
        "Tessaline {new} is available. You have version {current}.\n\nDownload and install it now? "
        "Tessaline restarts to finish the update.",
        "Install and restart",
        "Later",
        "Update failed",
        "The update could not be installed. {error}",
        "Tessaline is up to date",
        "Version {version} is the latest version.",
        "Update check failed",
        "Tessaline could not check for updates. {error}",
        "Export Tessaline usage",
        "Export Tessaline preferences",
        "Export Tessaline diagnostics",
        "Tessaline export",
        "Import Tessaline preferences",
        "Preferences JSON",
        "Tessaline usage",
        "{name} · {label}: {message}.",
        "under 10% allowance left",
        "your usage threshold was reached",
        "usage is close to the limit at the current pace",
        "usage may reach the limit before reset at the current pace",
        "the allowance resets soon",
    }},
    // French
    {{
        " (en cache)",
        "Démo",
        "Ouvrir Tessaline",
        "Rechercher des mises à jour…",
        "Quitter Tessaline",
        "Mise à jour disponible",
        "Tessaline {new} est disponible. Vous avez la version {current}.\n\nLa télécharger et "
        "l’installer maintenant ? Tessaline redémarre pour terminer la mise à jour.",
        "Installer et redémarrer",
        "Plus tard",
        "Échec de la mise à jour",
        "La mise à jour n’a pas pu être installée. {error}",
        "Tessaline est à jour",
        "La version {version} est la plus récente.",
        "Échec de la recherche de mises à jour",
        "Tessaline n’a pas pu rechercher de mises à jour. {error}",
        "Exporter l’utilisation de Tessaline",
        "Exporter les préférences de Tessaline",
        "Exporter les diagnostics de Tessaline",
        "Export Tessaline",
        "Importer des préférences Tessaline",
        "Préférences JSON",
        "Utilisation de Tessaline",
        "{name} · {label} : {message}.",
        "moins de 10 % du quota restant",
        "votre seuil d’utilisation est atteint",
        "l’utilisation approche de la limite au rythme actuel",
        "l’utilisation pourrait atteindre la limite avant la réinitialisation au rythme actuel",
        "le quota se réinitialise bientôt",
    }},
    // Arabic
    {{
        " (مخزّن مؤقتًا)",
        "تجريبي",
        "فتح Tessaline",
        "البحث عن تحديثات…",
        "إنهاء Tessaline",
        "يتوفر تحديث",
        "يتوفر Tessaline {new}. لديك الإصدار {current}.\n\nهل تريد تنزيله وتثبيته الآن؟ يُعاد تشغيل "
        "Tessaline لإكمال التحديث.",
        "التثبيت وإعادة التشغيل",
        "لاحقًا",
        "تعذّر التحديث",
        "تعذّر تثبيت التحديث. {error}",
        "Tessaline محدَّث",
        "الإصدار {version} هو أحدث إصدار.",
        "تعذّر البحث عن تحديثات",
        "تعذّر على Tessaline البحث عن تحديثات. {error}",
        "تصدير استخدام Tessaline",
        "تصدير تفضيلات Tessaline",
        "تصدير تشخيصات Tessaline",
        "ملف تصدير Tessaline",
        "استيراد تفضيلات Tessaline",
        "تفضيلات JSON",
        "استخدام Tessaline",
        "{name} · {label}: {message}.",
        "تبقّى أقل من 10% من الحصة",
        "بلغ الاستخدام الحدّ الذي حدّدته",
        "يقترب الاستخدام من الحدّ بالوتيرة الحالية",
        "قد يبلغ الاستخدام الحدّ قبل إعادة الضبط بالوتيرة الحالية",
        "تُعاد الحصة قريبًا",
    }},
    // Spanish
    {{
        " (en caché)",
        "Demo",
        "Abrir Tessaline",
        "Buscar actualizaciones…",
        "Salir de Tessaline",
        "Actualización disponible",
        "Tessaline {new} está disponible. Tienes la versión {current}.\n\n¿Descargarla e "
        "instalarla ahora? Tessaline se reinicia para terminar la actualización.",
        "Instalar y reiniciar",
        "Más tarde",
        "No se pudo actualizar",
        "No se pudo instalar la actualización. {error}",
        "Tessaline está actualizado",
        "La versión {version} es la más reciente.",
        "No se pudieron buscar actualizaciones",
        "Tessaline no pudo buscar actualizaciones. {error}",
        "Exportar el uso de Tessaline",
        "Exportar las preferencias de Tessaline",
        "Exportar los diagnósticos de Tessaline",
        "Exportación de Tessaline",
        "Importar preferencias de Tessaline",
        "Preferencias JSON",
        "Uso de Tessaline",
        "{name} · {label}: {message}.",
        "queda menos del 10 % de la cuota",
        "se alcanzó tu umbral de uso",
        "el uso está cerca del límite al ritmo actual",
        "el uso podría alcanzar el límite antes del restablecimiento al ritmo actual",
        "la cuota se restablece pronto",
    }},
    // Japanese
    {{
        "（キャッシュ）",
        "デモ",
        "Tessaline を開く",
        "アップデートを確認…",
        "Tessaline を終了",
        "アップデートがあります",
        "Tessaline {new} を利用できます。現在のバージョンは {current} "
        "です。\n\n今すぐダウンロードしてインストールしますか？アップデートを完了するために "
        "Tessaline が再起動します。",
        "インストールして再起動",
        "後で",
        "アップデートに失敗しました",
        "アップデートをインストールできませんでした。{error}",
        "Tessaline は最新です",
        "バージョン {version} が最新バージョンです。",
        "アップデートを確認できませんでした",
        "Tessaline はアップデートを確認できませんでした。{error}",
        "Tessaline の使用状況を書き出す",
        "Tessaline の設定を書き出す",
        "Tessaline の診断情報を書き出す",
        "Tessaline 書き出しファイル",
        "Tessaline の設定を読み込む",
        "設定 JSON",
        "Tessaline 使用状況",
        "{name} · {label}：{message}。",
        "利用枠の残りが 10% 未満です",
        "設定した使用量のしきい値に達しました",
        "現在のペースでは使用量が上限に近づいています",
        "現在のペースではリセット前に上限に達する可能性があります",
        "まもなく利用枠がリセットされます",
    }},
    // Brazilian Portuguese
    {{
        " (em cache)",
        "Demonstração",
        "Abrir o Tessaline",
        "Procurar atualizações…",
        "Sair do Tessaline",
        "Atualização disponível",
        "O Tessaline {new} está disponível. Você tem a versão {current}.\n\nBaixar e instalar "
        "agora? O Tessaline reinicia para concluir a atualização.",
        "Instalar e reiniciar",
        "Mais tarde",
        "Falha na atualização",
        "Não foi possível instalar a atualização. {error}",
        "O Tessaline está atualizado",
        "A versão {version} é a mais recente.",
        "Falha ao procurar atualizações",
        "O Tessaline não conseguiu procurar atualizações. {error}",
        "Exportar o uso do Tessaline",
        "Exportar as preferências do Tessaline",
        "Exportar os diagnósticos do Tessaline",
        "Exportação do Tessaline",
        "Importar preferências do Tessaline",
        "Preferências JSON",
        "Uso do Tessaline",
        "{name} · {label}: {message}.",
        "resta menos de 10% da cota",
        "seu limite de uso foi atingido",
        "o uso está perto do limite no ritmo atual",
        "o uso pode atingir o limite antes da renovação no ritmo atual",
        "a cota é renovada em breve",
    }},
    // German
    {{
        " (zwischengespeichert)",
        "Demo",
        "Tessaline öffnen",
        "Nach Updates suchen …",
        "Tessaline beenden",
        "Update verfügbar",
        "Tessaline {new} ist verfügbar. Sie haben Version {current}.\n\nJetzt herunterladen und "
        "installieren? Tessaline startet neu, um das Update abzuschließen.",
        "Installieren und neu starten",
        "Später",
        "Update fehlgeschlagen",
        "Das Update konnte nicht installiert werden. {error}",
        "Tessaline ist auf dem neuesten Stand",
        "Version {version} ist die neueste Version.",
        "Updatesuche fehlgeschlagen",
        "Tessaline konnte nicht nach Updates suchen. {error}",
        "Tessaline-Nutzung exportieren",
        "Tessaline-Einstellungen exportieren",
        "Tessaline-Diagnose exportieren",
        "Tessaline-Export",
        "Tessaline-Einstellungen importieren",
        "Einstellungen (JSON)",
        "Tessaline-Nutzung",
        "{name} · {label}: {message}.",
        "weniger als 10 % des Kontingents übrig",
        "Ihr Nutzungsschwellenwert wurde erreicht",
        "die Nutzung liegt beim aktuellen Tempo nahe am Limit",
        "die Nutzung könnte beim aktuellen Tempo vor dem Zurücksetzen das Limit erreichen",
        "das Kontingent wird bald zurückgesetzt",
    }},
}};

// Tests here may switch the current language without cleaning up themselves. A new test that calls
// exchange_current_language should use this fixture, or its language would carry over into
// whichever test runs next.
class NativeStringsTest : public ::testing::Test {
protected:
    // GoogleTest runs this after the test body even when a fatal assertion ended the body early,
    // so a failed test does not leave its language behind. The previous language that the call
    // returns is not needed here.
    void TearDown() override { exchange_current_language(Language::En); }
};

// Walks the whole table, languages by texts. Adding a language raises kLanguageCount, and a row
// missing from kExpected is then filled with empty views, so this test fails until the new texts
// are written down here as well.
TEST_F(NativeStringsTest, EveryLanguageHoldsExactlyItsTwentyEightTexts) {
    for (std::size_t index = 0; index < kLanguageCount; ++index) {
        // The index serves as enumerator value and as row number at once. This holds only while
        // the enumerators run from 0 without gaps in the order of the rows: English, French,
        // Arabic, Spanish, Japanese, Brazilian Portuguese, German.
        const auto language = static_cast<Language>(index);
        // The message below names only the number of the text, so the trace adds the language to
        // every failure in this round of the loop.
        SCOPED_TRACE(language_code(language));
        const Texts actual = texts_of(native_strings_of(language));
        for (std::size_t text = 0; text < actual.size(); ++text) {
            // The comparison is byte for byte, so a straight apostrophe in place of the curved
            // one, or three dots in place of the single ellipsis character, is a failure. EXPECT
            // lets the loop go on, so one run reports all differing texts; "text 22", for example,
            // is notice_template, counting from 0.
            EXPECT_EQ(actual[text], kExpected[index][text]) << "text " << text;
        }
    }
}

// Covers both directions between codes and languages, then the spellings that must not be taken
// for a code.
TEST_F(NativeStringsTest, LanguageCodesMatchExactlyAndInTableOrder) {
    // The position of a code is the value of its enumerator, as in kExpected, so "pt-BR" at index
    // 5 belongs to the sixth row. Reordering the languages means changing both tables together.
    const std::array<std::string_view, kLanguageCount> codes = {"en", "fr",    "ar", "es",
                                                                "ja", "pt-BR", "de"};
    for (std::size_t index = 0; index < codes.size(); ++index) {
        // Comparing the optional itself, without dereferencing it, makes a code that was wrongly
        // refused a plain failure: an empty optional is never equal to a value.
        EXPECT_EQ(parse_language(codes[index]), static_cast<Language>(index)) << codes[index];
        EXPECT_EQ(language_code(static_cast<Language>(index)), codes[index]);
    }
    // Matching is exact. Case is not folded ("EN", "pt-br"), a bare language does not stand for
    // its regional form ("pt"), a region does not fall back to its language ("en-US", "pt-PT"),
    // and spaces are not trimmed (" en"). Callers with looser input have to normalise it before
    // parsing.
    for (std::string_view refused : {"EN", "pt", "PT-BR", "pt-br", "pt-PT", "en-US", "", " en"}) {
        // The quotes in the message make the empty text and the leading space visible when one of
        // them fails.
        EXPECT_EQ(parse_language(refused), std::nullopt) << '"' << refused << '"';
    }
}

// The steps build on each other: English is read first, then the switch is made, and the later
// reads must see it without any further call.
TEST_F(NativeStringsTest, ReadersFollowTheCurrentLanguageWhichStartsInEnglish) {
    // The value seen here is the program's starting language when this test runs first, and
    // otherwise what the TearDown of an earlier test put back. Both have to be English.
    EXPECT_EQ(current_language(), Language::En);
    EXPECT_EQ(native_strings().quit_item, "Quit Tessaline");
    // The exchange stores the new language and returns the one it replaced, so a single call
    // proves the old value, and the reads below prove the new one.
    EXPECT_EQ(exchange_current_language(Language::Ja), Language::En);
    EXPECT_EQ(native_strings().notification_title, "Tessaline 使用状況");
    // The suffix brings its own spacing: English starts with a space, while Japanese uses
    // full-width brackets and has none. Code that appends it must not add a space itself.
    EXPECT_EQ(native_strings().cached_suffix, "（キャッシュ）");
}

// Pairs are applied one after another in the order given, each over the whole text, so the order
// of the pairs is part of the result. The cases below pin that down along with empty values,
// missing pairs and repeated placeholders.
TEST_F(NativeStringsTest, FillTemplateReplacesPlaceholdersPairByPair) {
    // Taken by explicit language, so the expected English lines hold whatever the current language
    // is.
    const auto& english = native_strings_of(Language::En);
    // Must stay an aggregate. Brace initialisation then keeps the array behind each pairs list
    // alive as long as the cases themselves; with a constructor in between, the list would point
    // to an array that is already gone when the loop runs.
    struct Case {
        std::string_view text;
        // Order matters as soon as a value contains a placeholder. In the notice_template case
        // below, the label pair inserts "{message}" and the message pair after it fills that in;
        // with the message pair first, the inserted "{message}" would stay in the line.
        std::initializer_list<std::pair<std::string_view, std::string_view>> pairs;
        std::string_view expected;
    };
    const Case cases[] = {
        {english.up_to_date_message,
         {{"version", "0.1.5"}},
         "Version 0.1.5 is the latest version."},
        {english.up_to_date_message, {}, "Version {version} is the latest version."},
        // An empty value keeps the space in front of it.
        {english.check_failed_message, {{"error", ""}}, "Tessaline could not check for updates. "},
        {english.update_available_message,
         {{"new", "0.2.0"}, {"current", "0.1.5"}},
         "Tessaline 0.2.0 is available. You have version 0.1.5.\n\nDownload and install it now? "
         "Tessaline restarts to finish the update."},
        // Every occurrence; a placeholder without a pair stays; values are not escaped.
        {"{a}{a}{b}", {{"a", "<&>"}}, "<&><&>{b}"},
        // Each pass works on the text the previous one produced, so a value that holds a later
        // placeholder is expanded by that later pair.
        {english.notice_template,
         {{"name", "Claude"}, {"label", "{message}"}, {"message", "the allowance resets soon"}},
         "Claude · the allowance resets soon: the allowance resets soon."},
        // A value holding its own placeholder is not scanned again in the same pass.
        {"{x}", {{"x", "{x}{x}"}}, "{x}{x}"},
    };
    for (const auto& c : cases) {
        // The unfilled template is printed on failure, because it identifies the case better than
        // an index would.
        EXPECT_EQ(fill_template(c.text, c.pairs), c.expected) << c.text;
    }
}

// The separator and the full stop belong to the translated template, not to the code that fills
// it. The same three pairs go through two languages to show that only the punctuation differs.
TEST_F(NativeStringsTest, JapaneseAndFrenchPunctuateTheNoticeLineTheirOwnWay) {
    // A named list keeps its underlying array alive for the whole test, so both calls can read the
    // same pairs.
    const std::initializer_list<std::pair<std::string_view, std::string_view>> pairs = {
        {"name", "Codex"}, {"label", "Weekly"}, {"message", "x"}};
    // Japanese joins label and message with a full-width colon, without spaces, and ends in its
    // own full stop.
    EXPECT_EQ(fill_template(native_strings_of(Language::Ja).notice_template, pairs),
              "Codex · Weekly：x。");
    // French puts a space in front of the colon, where the English template has none.
    EXPECT_EQ(fill_template(native_strings_of(Language::Fr).notice_template, pairs),
              "Codex · Weekly : x.");
}

} // namespace
} // namespace tessaline::shell
