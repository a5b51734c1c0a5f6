// How often the text judge takes what a wrong key deciphers for text, by the
// length of the result. Plain texts of several kinds are cut to each length,
// enciphered with a random key, deciphered with a random wrong key and with
// the right key but a mistyped first group, and shown to the judge; the
// right key itself tells what a length threshold costs. Prints Markdown.
//
//   ciphora-judge-rates [--trials N] [--seed S] [--lengths 1,2,...] [--corpus-dir DIR]
//
// --trials is per length and per case, shared out over the kinds of text in
// turn. --corpus-dir writes each kind's text to DIR and exits, to look at.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/CipherKernel.h"
#include "cipher/CipherKey.h"
#include "cipher/CipherText.h"
#include "cipher/SubstitutionTables.h"
#include "cipher/TextLikeness.h"

namespace {

using ciphora::Byte;
using ciphora::CipherKey;
using Random = std::mt19937_64;

// Read when it is there (base-files puts it on every Debian system); the
// sentences below stand in for it elsewhere.
constexpr const char* kLicensePath = "/usr/share/common-licenses/GPL-3";

// Paragraphs draws from these sentences at random when the license file cannot be read; the
// German, Japanese and Arabic tables below feed their own kinds the same way.
constexpr std::array<const char*, 24> kEnglish = {
    "The meeting moved to Thursday afternoon, because half of the team is away on Wednesday.",
    "Please bring the signed forms with you; we cannot accept copies sent by mail.",
    "She walked along the river until the lights of the town were behind her.",
    "Nobody knew who had left the window open, but the whole office was cold by nine.",
    "Add two cups of flour, a pinch of salt and enough water to make a soft dough.",
    "The report is due at the end of the month, and the figures are still missing.",
    "If the machine stops again, switch it off, wait ten seconds and start it once more.",
    "He had never seen so many birds on the roof of the old station.",
    "Our train was late, so we missed the first half of the concert.",
    "Thank you for your letter of 12 March and for the photographs you enclosed.",
    "The garden needs rain; the tomatoes have not grown at all this week.",
    "Remember to back up your files before you install the new version.",
    "They painted the kitchen yellow and the hall a pale shade of green.",
    "At the end of the road there is a small shop that sells bread and newspapers.",
    "I will call you tomorrow morning, once I know when the parcel arrives.",
    "The children spent the whole day building a castle out of sand.",
    "Most of the questions were easy, but the last one took me an hour.",
    "The library closes early on Saturdays, so go in the morning.",
    "We counted forty-two boxes, three of them damaged on one side.",
    "Her grandfather kept every ticket from every journey he ever made.",
    "It is not the price that worries me, it is the time it will take.",
    "Write down the number on the back of the card and keep it somewhere safe.",
    "The bridge will be closed for repairs from the first of June.",
    "After dinner we sat outside and talked until it was dark.",
};

// Some sentences start with Ä, Ö or Ü and some contain ß, so the Latin-1 variant that Latin1
// builds has single bytes above 0x7F, including at the start of a line.
constexpr std::array<const char*, 30> kGerman = {
    "Die Besprechung wurde auf Donnerstag verschoben, weil am Mittwoch die Hälfte des Teams fehlt.",
    "Bitte bringen Sie die unterschriebenen Unterlagen mit; Kopien per Post können wir nicht annehmen.",
    "Sie ging am Fluss entlang, bis die Lichter der Stadt hinter ihr lagen.",
    "Niemand wusste, wer das Fenster offen gelassen hatte, aber um neun war das ganze Büro kalt.",
    "Man gibt zwei Tassen Mehl, eine Prise Salz und so viel Wasser dazu, dass ein weicher Teig entsteht.",
    "Der Bericht ist Ende des Monats fällig, und die Zahlen fehlen immer noch.",
    "Wenn die Maschine wieder stehen bleibt, schalten Sie sie aus und warten zehn Sekunden.",
    "Er hatte noch nie so viele Vögel auf dem Dach des alten Bahnhofs gesehen.",
    "Unser Zug hatte Verspätung, deshalb haben wir die erste Hälfte des Konzerts verpasst.",
    "Vielen Dank für Ihren Brief vom 12. März und für die beigelegten Fotos.",
    "Der Garten braucht Regen; die Tomaten sind diese Woche überhaupt nicht gewachsen.",
    "Denken Sie daran, Ihre Dateien zu sichern, bevor Sie die neue Version installieren.",
    "Sie haben die Küche gelb gestrichen und den Flur in einem blassen Grün.",
    "Am Ende der Straße gibt es einen kleinen Laden, der Brot und Zeitungen verkauft.",
    "Ich rufe Sie morgen früh an, sobald ich weiß, wann das Paket ankommt.",
    "Die Kinder haben den ganzen Tag eine Burg aus Sand gebaut.",
    "Die meisten Fragen waren leicht, aber für die letzte habe ich eine Stunde gebraucht.",
    "Die Bücherei schließt samstags früh, also gehen Sie am besten vormittags hin.",
    "Wir haben zweiundvierzig Kisten gezählt, drei davon waren an einer Seite beschädigt.",
    "Ihr Großvater hat jede Fahrkarte von jeder Reise aufgehoben, die er je gemacht hat.",
    "Nicht der Preis macht mir Sorgen, sondern die Zeit, die es dauern wird.",
    "Schreiben Sie die Nummer auf der Rückseite der Karte auf und bewahren Sie sie gut auf.",
    "Die Brücke wird ab dem ersten Juni wegen Bauarbeiten gesperrt.",
    "Nach dem Abendessen saßen wir draußen und unterhielten uns, bis es dunkel war.",
    "Über die Gebühren für das Schließfach entscheidet der Vorstand im Frühjahr.",
    "Ärger gab es nur, als die Heizung im Februar zum dritten Mal ausfiel.",
    "Die Übersetzung ist fertig, nur die Fußnoten müssen noch geprüft werden.",
    "Könnten Sie mir bitte bis Freitag eine kurze Rückmeldung geben?",
    "Öffnungszeiten: montags bis freitags von acht bis achtzehn Uhr.",
    "Straßenbahn und Busse fahren am Feiertag nach dem Sonntagsfahrplan.",
};

// These are joined with no separator and never wrapped, because the sentences have no blanks to
// break at.
constexpr std::array<const char*, 24> kJapanese = {
    "会議は木曜日の午後に変更になりました。水曜日はチームの半分が不在だからです。",
    "署名した書類を必ずお持ちください。郵送されたコピーは受け付けられません。",
    "彼女は町の明かりが後ろに見えなくなるまで川沿いを歩いた。",
    "誰が窓を開けたままにしたのか分からないが、九時には事務所全体が寒くなっていた。",
    "小麦粉を二カップ、塩をひとつまみ、そして柔らかい生地になるまで水を加えます。",
    "報告書は月末が締め切りですが、数字がまだそろっていません。",
    "機械がまた止まったら、電源を切って十秒待ってから、もう一度入れてください。",
    "古い駅の屋根にこんなに多くの鳥がいるのを、彼は見たことがなかった。",
    "電車が遅れたので、コンサートの前半を聞き逃してしまった。",
    "三月十二日付のお手紙と同封の写真をありがとうございました。",
    "庭には雨が必要だ。今週はトマトがまったく育っていない。",
    "新しいバージョンを入れる前に、ファイルのバックアップを忘れないでください。",
    "台所は黄色に、廊下は薄い緑色に塗った。",
    "道の突き当たりに、パンと新聞を売っている小さな店がある。",
    "荷物がいつ届くか分かったら、明日の朝に電話します。",
    "子どもたちは一日中、砂でお城を作っていた。",
    "ほとんどの問題は簡単だったが、最後の一問に一時間かかった。",
    "図書館は土曜日には早く閉まるので、午前中に行ってください。",
    "箱を四十二個数えたが、そのうち三個は片側が壊れていた。",
    "祖父は、これまでの旅の切符を一枚残らず取っておいた。",
    "心配なのは値段ではなく、かかる時間のほうだ。",
    "カードの裏の番号を書き留めて、安全な場所に保管してください。",
    "橋は六月一日から修理のため通行止めになります。",
    "夕食のあと、私たちは暗くなるまで外で話をした。",
};

// These are joined by blanks but kept to one line per paragraph, since Kinds passes a width of 0.
constexpr std::array<const char*, 20> kArabic = {
    "تم تأجيل الاجتماع إلى يوم الخميس بعد الظهر لأن نصف الفريق غائب يوم الأربعاء.",
    "يرجى إحضار الأوراق الموقعة معكم، فلا يمكننا قبول النسخ المرسلة بالبريد.",
    "مشت على طول النهر حتى صارت أضواء المدينة خلفها.",
    "لم يعرف أحد من ترك النافذة مفتوحة، لكن المكتب كله كان باردا في التاسعة.",
    "أضف كوبين من الدقيق ورشة ملح وما يكفي من الماء لعجينة طرية.",
    "التقرير مطلوب في نهاية الشهر، وما زالت الأرقام ناقصة.",
    "إذا توقفت الآلة مرة أخرى فأطفئها وانتظر عشر ثوان ثم شغلها من جديد.",
    "لم ير في حياته هذا العدد من الطيور على سطح المحطة القديمة.",
    "تأخر القطار ففاتنا النصف الأول من الحفل.",
    "شكرا على رسالتك المؤرخة في الثاني عشر من مارس وعلى الصور المرفقة.",
    "الحديقة تحتاج إلى المطر، فالطماطم لم تنم هذا الأسبوع أبدا.",
    "تذكر أن تحفظ نسخة من ملفاتك قبل تثبيت الإصدار الجديد.",
    "دهنوا المطبخ باللون الأصفر والممر بلون أخضر فاتح.",
    "في آخر الشارع متجر صغير يبيع الخبز والصحف.",
    "سأتصل بك صباح الغد عندما أعرف موعد وصول الطرد.",
    "قضى الأطفال اليوم كله في بناء قلعة من الرمل.",
    "كانت معظم الأسئلة سهلة، لكن السؤال الأخير أخذ مني ساعة.",
    "تغلق المكتبة مبكرا يوم السبت، فاذهب في الصباح.",
    "عددنا اثنين وأربعين صندوقا، ثلاثة منها تالفة من جانب واحد.",
    "احتفظ جده بكل تذكرة من كل رحلة قام بها.",
};

// Two raw string literals are concatenated into one constant, a C program followed by a Python
// script, so the "source code" kind mixes both; Kinds repeats it until the text reaches 48 KiB.
constexpr const char* kCode = R"(#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A growable list of lines read from a stream. */
struct lines {
    char **items;
    size_t count, room;
};

static int lines_push(struct lines *l, const char *text, size_t length)
{
    if (l->count == l->room) {
        size_t room = l->room ? l->room * 2 : 16;
        char **items = realloc(l->items, room * sizeof *items);
        if (!items)
            return -1;
        l->items = items;
        l->room = room;
    }
    char *copy = malloc(length + 1);
    if (!copy)
        return -1;
    memcpy(copy, text, length);
    copy[length] = '\0';
    l->items[l->count++] = copy;
    return 0;
}

static int compare(const void *a, const void *b)
{
    return strcmp(*(char *const *)a, *(char *const *)b);
}

int main(int argc, char **argv)
{
    FILE *in = argc > 1 ? fopen(argv[1], "r") : stdin;
    if (!in) {
        perror(argv[1]);
        return 66;
    }
    struct lines l = {0};
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, in)) {
        size_t n = strcspn(buffer, "\n");
        if (lines_push(&l, buffer, n) != 0) {
            fputs("out of memory\n", stderr);
            return 71;
        }
    }
    qsort(l.items, l.count, sizeof *l.items, compare);
    for (size_t i = 0; i < l.count; ++i) {
        if (i > 0 && strcmp(l.items[i], l.items[i - 1]) == 0)
            continue; // print each line once
        puts(l.items[i]);
        free(l.items[i]);
    }
    free(l.items);
    return in == stdin || fclose(in) == 0 ? 0 : 74;
}
)"
                              R"PY(
import argparse
import csv
import statistics
from pathlib import Path


def read_rows(path: Path) -> list[dict[str, str]]:
    """Rows of a CSV file, header first."""
    with path.open(newline="", encoding="utf-8") as handle:
        return list(csv.DictReader(handle))


def summary(rows, column):
    values = [float(row[column]) for row in rows if row[column]]
    if not values:
        return None
    return {
        "count": len(values),
        "mean": round(statistics.fmean(values), 3),
        "median": statistics.median(values),
        "min": min(values),
        "max": max(values),
    }


def main() -> int:
    parser = argparse.ArgumentParser(description="Summarise one column of a table.")
    parser.add_argument("table", type=Path)
    parser.add_argument("--column", default="temperature")
    args = parser.parse_args()
    rows = read_rows(args.table)
    result = summary(rows, args.column)
    if result is None:
        print(f"{args.table}: no values in column {args.column!r}")
        return 65
    for key, value in result.items():
        print(f"{key:>8}: {value}")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
)PY";

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so turning "\n" into "\r\n" never finds the
    // newly inserted "\n" again. The string is taken by value and returned with the changes.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Code points 0-255 of UTF-8 `text` as single bytes, as a Windows (Latin)
// editor saves them.
std::string Latin1(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Lead bytes 0xC2 and 0xC3 begin the two-byte UTF-8 forms of U+0080 to U+00FF. The lead's
        // low 5 bits and the follower's low 6 bits form the code point: "ä" is C3 A4, which gives
        // (0x03 << 6) | 0x24 = 0xE4. Any other byte is copied unchanged, including the bytes of
        // other multi-byte sequences and a lead byte at the very end.
        if ((byte == 0xC2 || byte == 0xC3) && i + 1 < text.size()) {
            out += static_cast<char>(((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu));
        } else {
            out += text[i];
        }
    }
    return out;
}

// `paragraph` broken at blanks into lines of at most `width` bytes where
// the words allow.
std::string Wrapped(std::string_view paragraph, std::size_t width) {
    std::string text;
    std::size_t lineStart = 0;
    // The loop runs while more than `width` bytes remain. For example, width 10 and "aaaa bbbb
    // cccc" break at the blank at index 9, giving "aaaa bbbb" and then "cccc".
    while (paragraph.size() - lineStart > width) {
        std::size_t blank = paragraph.rfind(' ', lineStart + width);
        // The last blank within the width is preferred. If there is none after lineStart, the
        // first blank past the width is taken, so a long word overruns its line instead of being
        // cut.
        if (blank == std::string_view::npos || blank <= lineStart) blank = paragraph.find(' ', lineStart + width);
        // With no blank left at all, the rest of the paragraph goes out as one line.
        if (blank == std::string_view::npos) break;
        text.append(paragraph.substr(lineStart, blank - lineStart)) += '\n';
        // The blank itself is skipped, because the line break replaces it.
        lineStart = blank + 1;
    }
    text.append(paragraph.substr(lineStart)) += '\n';
    return text;
}

// Paragraphs of sentences in random order, until `size` bytes, an empty line
// between them; lines broken after `width` bytes, or one line per paragraph
// when 0.
template <std::size_t N>
std::string Paragraphs(const std::array<const char*, N>& sentences, std::size_t size, std::size_t width,
                       std::string_view separator, Random& random) {
    std::string text;
    // The check runs only after a whole paragraph, so the text can exceed `size` by up to one
    // paragraph.
    while (text.size() < size) {
        std::string paragraph;
        // Each paragraph gets two to six sentences, drawn with repetition allowed.
        const int count = 2 + static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            if (i > 0) paragraph += separator;
            paragraph += sentences[random() % N];
        }
        // Each paragraph ends in a line break, and one more line break adds the empty line between
        // paragraphs.
        text += (width > 0 ? Wrapped(paragraph, width) : paragraph + '\n') + '\n';
    }
    return text;
}

// A table of weather readings, as spreadsheets export it.
std::string Readings(std::size_t size, Random& random) {
    // The header and every row end in CR LF.
    std::string text = "date,station,temperature,humidity,pressure,wind\r\n";
    int day = 0;
    while (text.size() < size) {
        char row[96];
        // Temperature runs from -12.00 to 30.99, humidity from 20 to 99, pressure from 960.0 to
        // 1039.9, wind from 0.0 to 24.9, and the station number from 10100 to 10999.
        const double temperature = -12.0 + static_cast<double>(random() % 4300) / 100.0;
        const int humidity = 20 + static_cast<int>(random() % 80);
        const double pressure = 960.0 + static_cast<double>(random() % 800) / 10.0;
        const double wind = static_cast<double>(random() % 250) / 10.0;
        // The month is 1 + day / 28 % 12 and the day of the month is 1 + day % 28. For example,
        // day 30 gives month 2 and day 3. The day of the month never passes 28, and the months
        // wrap after 336 days.
        static_cast<void>(std::snprintf(row, sizeof row, "2023-%02d-%02d,%u,%.2f,%d,%.1f,%.1f\r\n", 1 + day / 28 % 12,
                                        1 + day % 28, static_cast<unsigned>(10100 + random() % 900), temperature,
                                        humidity, pressure, wind));
        text += row;
        // The day advances by 0 or 1 per row, so several rows can share a date.
        day += static_cast<int>(random() % 2);
    }
    return text;
}

// The name becomes a column heading in the per-kind tables, and the text is what the slices are
// cut from.
struct Kind {
    std::string name;
    std::string text;
};

std::vector<Kind> Kinds(Random& random) {
    // Each generated kind is 48 KiB.
    constexpr std::size_t kSize = 48u << 10;
    std::string english;
    // When the license file opens, its whole content becomes the English text, whatever its size.
    // Otherwise generated paragraphs wrapped at 72 bytes stand in for it.
    if (std::ifstream license{kLicensePath, std::ios::binary}) {
        english.assign(std::istreambuf_iterator<char>(license), {});
    } else {
        english = Paragraphs(kEnglish, kSize, 72, " ", random);
    }
    const std::string german = Paragraphs(kGerman, kSize, 76, " ", random);
    std::vector<Kind> kinds;
    // This order sets the column order of the per-kind tables and the order in which trials rotate
    // through the kinds.
    kinds.push_back({"English, LF", english});
    kinds.push_back({"English, CR LF", Replaced(english, "\n", "\r\n")});
    kinds.push_back({"German, UTF-8", german});
    // Latin1 runs before the CR LF replacement, so only the characters change and the line breaks
    // are added afterwards.
    kinds.push_back({"German, Latin-1, CR LF", Replaced(Latin1(german), "\n", "\r\n")});
    std::string code;
    while (code.size() < kSize) code += kCode;  // long enough for the longest slices
    kinds.push_back({"source code", code});
    kinds.push_back({"CSV of numbers", Readings(kSize, random)});
    kinds.push_back({"Japanese, UTF-8", Paragraphs(kJapanese, kSize, 0, "", random)});
    kinds.push_back({"Arabic, UTF-8", Paragraphs(kArabic, kSize, 0, " ", random)});
    return kinds;
}

// `length` bytes of `text` from a random place where a character starts,
// as a file would start.
std::string_view Slice(std::string_view text, std::size_t length, Random& random) {
    // A text no longer than `length` comes back whole, shorter than asked for.
    if (length >= text.size()) return text;
    const std::size_t last = text.size() - length;
    // The start is drawn uniformly from 0 to last, so a slice of `length` bytes always fits.
    std::size_t at = static_cast<std::size_t>(random() % (last + 1));
    const auto inside = [&](std::size_t i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A byte from 0x80 to 0xBF continues a UTF-8 character, and an LF right after a CR is the
        // second half of a line break. Moving back past both makes each slice start where a
        // character or line break starts, and since at only decreases, the slice still fits.
        return (byte >= 0x80 && byte < 0xC0) || (i > 0 && byte == '\n' && text[i - 1] == '\r');
    };
    while (at > 0 && inside(at)) --at;
    return text.substr(at, length);
}

CipherKey RandomKey(Random& random) {
    CipherKey key;
    // Each value lies between 1 and 255, never 0.
    for (Byte& value : key.values) value = static_cast<Byte>(1 + random() % 255);
    return key;
}

CipherKey WrongKey(const CipherKey& right, Random& random) {
    // A new key is drawn until it differs from `right` in at least one value, so the right key is
    // never counted as a wrong one.
    for (;;) {
        const CipherKey key = RandomKey(random);
        if (key.values != right.values) return key;
    }
}

// The first groups that a slip of the finger makes of `value`: 1 to 9 too
// many or too few, or one of its three digits another digit.
std::vector<Byte> Slips(Byte value) {
    // The set drops duplicates, such as a plus-or-minus slip that equals a digit change, and keeps
    // the slips in ascending order.
    std::set<int> slips;
    for (int by = 1; by <= 9; ++by) {
        slips.insert(value + by);
        slips.insert(value - by);
    }
    const int digits[3] = {value / 100, value / 10 % 10, value % 10};
    for (int place = 0; place < 3; ++place) {
        for (int digit = 0; digit <= 9; ++digit) {
            int changed[3] = {digits[0], digits[1], digits[2]};
            changed[place] = digit;
            slips.insert(changed[0] * 100 + changed[1] * 10 + changed[2]);
        }
    }
    std::vector<Byte> out;
    for (const int slip : slips)
        if (slip >= 1 && slip <= 255 && slip != value) out.push_back(static_cast<Byte>(slip));
    return out;
}

CipherKey MistypedKey(const CipherKey& right, Random& random) {
    // The modulo needs at least one slip, and for any first value from 1 to 255, value + 1 or
    // value - 1 stays in range.
    const std::vector<Byte> slips = Slips(right.values[0]);
    CipherKey key = right;
    key.values[0] = slips[random() % slips.size()];
    return key;
}

// What deciphering the cipher text of `plain` (key `right`) with `used` gives.
std::string Deciphered(std::string_view plain, const CipherKey& right, const CipherKey& used) {
    const auto& tables = ciphora::DefaultSubstitutionTables();
    const ciphora::CipherKernel encipher(tables, right);
    std::vector<Byte> text(ciphora::LargestSpanCipherSize(plain.size()) + 64);
    // The whole slice is enciphered with the right key in one call, and `end` marks how far the
    // kernel wrote.
    const Byte* end = encipher.Encipher(reinterpret_cast<const Byte*>(plain.data()), plain.size(), 0, text.data());
    std::vector<Byte> codes;
    codes.reserve(plain.size());
    for (const Byte* at = text.data(); at < end;) {
        // Line breaks in the cipher text are skipped.
        if (*at == '\r' || *at == '\n') {
            ++at;
            continue;
        }
        // Every other position starts three ASCII digits that form one code, so "042" gives 0*100
        // + 4*10 + 2 = 42.
        codes.push_back(static_cast<Byte>((at[0] - '0') * 100 + (at[1] - '0') * 10 + (at[2] - '0')));
        at += 3;
    }
    // The deciphered text has one byte per code.
    std::string out(codes.size(), '\0');
    // A second kernel deciphers with the key under test. In the right-key case its output must
    // equal the plain text, which main checks.
    const ciphora::CipherKernel decipher(tables, used);
    decipher.Decipher(codes.data(), codes.size(), 0, reinterpret_cast<Byte*>(out.data()));
    return out;
}

bool Passes(std::string_view plain) {
    // A new judge is made for each call, so no verdict depends on earlier slices.
    ciphora::TextLikeness likeness;
    likeness.See(0, plain.data(), plain.size());
    return likeness.Verdict().looksLikeText;
}

// kCases counts the cases; it sizes the name array and the outer dimension of the tallies.
enum Case { kRandomKey, kMistyped, kRightKey, kCases };
constexpr std::array<const char*, kCases> kCaseNames = {"random wrong key", "first-group typo", "right key"};

struct Tally {
    std::uint64_t passed = 0;
    std::uint64_t tried = 0;
};

// The one-sided 95 % upper bound of a rate (Wilson score), so that a count
// of none still says how far it can be trusted.
double UpperBound(const Tally& tally) {
    // With no trials nothing is known, so the bound is 1.
    if (tally.tried == 0) return 1.0;
    // 1.6449 is the z value for a one-sided 95 % bound. If none of 60000 trials passed, p is 0 and
    // both centre and spread equal z*z/(2n), about 2.25e-5, so the bound is about 4.5e-5, printed
    // as "0 (< 4.5e-05)".
    const double z = 1.6449;
    const double n = static_cast<double>(tally.tried);
    const double p = static_cast<double>(tally.passed) / n;
    const double centre = p + z * z / (2 * n);
    const double spread = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    return (centre + spread) / (1 + z * z / n);
}

std::string Rate(const Tally& tally) {
    char text[64];
    const double rate = tally.tried ? static_cast<double>(tally.passed) / static_cast<double>(tally.tried) : 0;
    // A count of zero shows the bound, a rate of at least 1 in 1,000 is shown as a percentage with
    // two decimals, and a smaller rate is shown in scientific notation: 3 of 60000 gives 5.0e-05.
    if (tally.passed == 0) {
        static_cast<void>(std::snprintf(text, sizeof text, "0 (< %.1e)", UpperBound(tally)));
    } else if (rate >= 0.001) {
        static_cast<void>(std::snprintf(text, sizeof text, "%.2f %%", 100 * rate));
    } else {
        static_cast<void>(std::snprintf(text, sizeof text, "%.1e", rate));
    }
    return text;
}

std::string Count(const Tally& tally) {
    return std::to_string(tally.passed) + " / " + std::to_string(tally.tried) + " = " + Rate(tally);
}

std::vector<std::size_t> Lengths(const char* list) {
    std::vector<std::size_t> lengths;
    std::stringstream stream(list);
    // The list is split at commas. atoll yields 0 for an entry that is not a number, so such
    // entries and any non-positive ones are dropped. A list with no valid entry comes back empty,
    // which main rejects.
    for (std::string item; std::getline(stream, item, ',');) {
        const long long length = std::atoll(item.c_str());
        if (length > 0) lengths.push_back(static_cast<std::size_t>(length));
    }
    return lengths;
}

int Usage(const char* program) {
    static_cast<void>(
        std::fprintf(stderr, "usage: %s [--trials N] [--seed S] [--lengths 1,2,...] [--corpus-dir DIR]\n", program));
    return 64;
}

// The shortest measured length from which on every longer one stays below
// `limit`, judged by the rate seen or by its upper bound.
std::optional<std::size_t> Threshold(const std::vector<std::size_t>& lengths, const std::vector<Tally>& tallies,
                                     double limit, bool bound) {
    std::optional<std::size_t> from;
    // The walk starts at the last length and goes back. Each length whose rate stays below `limit`
    // becomes the answer, and the first rate at or above it ends the walk. The result is the start
    // of the unbroken run at the end of the list: rates 2e-4, 5e-5 and 0 at lengths 8, 16 and 32
    // with limit 1e-4 give 16, and a failing last length gives none.
    for (std::size_t i = lengths.size(); i-- > 0;) {
        const double rate = bound ? UpperBound(tallies[i])
                                  : static_cast<double>(tallies[i].passed) / static_cast<double>(tallies[i].tried);
        if (rate >= limit) break;
        from = lengths[i];
    }
    return from;
}

std::string Length(const std::optional<std::size_t>& length) { return length ? std::to_string(*length) : "none"; }

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t trials = 60000;
    std::uint64_t seed = 1;
    // The default lengths ascend, so the last entry is the longest, which is what Threshold's
    // backward walk reads.
    std::vector<std::size_t> lengths = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 512, 1024, 4096};
    const char* corpusDir = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Every option takes a value, so an option in last place is a usage error.
        if (i + 1 >= argc) return Usage(argv[0]);
        const char* value = argv[++i];
        if (option == "--trials") {
            // strtoull gives 0 for a non-number, which the check below turns into a usage error.
            trials = std::strtoull(value, nullptr, 10);
        } else if (option == "--seed") {
            seed = std::strtoull(value, nullptr, 10);
        } else if (option == "--lengths") {
            lengths = Lengths(value);
        } else if (option == "--corpus-dir") {
            corpusDir = value;
        } else {
            return Usage(argv[0]);
        }
    }
    if (trials == 0 || lengths.empty()) return Usage(argv[0]);

    // The texts come from a seed of their own, so that --seed changes the
    // trials and not what is sliced.
    Random textRandom(20240611);
    const std::vector<Kind> kinds = Kinds(textRandom);
    if (corpusDir != nullptr) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            // Each kind is written to its own file, named by its index in Kinds' order, so
            // kind0.txt is the English text.
            std::ofstream(std::string(corpusDir) + "/kind" + std::to_string(k) + ".txt", std::ios::binary)
                << kinds[k].text;
        }
        return 0;
    }

    Random random(seed);
    const auto started = std::chrono::steady_clock::now();
    // [case][length], and [case][length][kind].
    std::vector<std::vector<Tally>> totals(kCases, std::vector<Tally>(lengths.size()));
    std::vector<std::vector<std::vector<Tally>>> byKind(
        kCases, std::vector<std::vector<Tally>>(lengths.size(), std::vector<Tally>(kinds.size())));
    for (std::size_t l = 0; l < lengths.size(); ++l) {
        for (std::uint64_t trial = 0; trial < trials; ++trial) {
            // Trials rotate through the kinds, so each kind gets about trials / kinds.size() of
            // every length and case.
            const std::size_t kind = trial % kinds.size();
            const std::string_view plain = Slice(kinds[kind].text, lengths[l], random);
            const CipherKey right = RandomKey(random);
            // One slice and one right key are shared by all three cases. Wrong and mistyped keys
            // draw from the same generator, so the results depend on the seed and on this order of
            // draws.
            for (int c = 0; c < kCases; ++c) {
                const CipherKey used = c == kRandomKey  ? WrongKey(right, random)
                                       : c == kMistyped ? MistypedKey(right, random)
                                                        : right;
                const std::string result = Deciphered(plain, right, used);
                // If the right key does not give the plain text back, no rate below means
                // anything, so the run stops with status 70.
                if (c == kRightKey && result != plain) {
                    static_cast<void>(std::fprintf(stderr, "the right key did not give the plain text back\n"));
                    return 70;
                }
                const bool passed = Passes(result);
                // Each result counts twice: once in the total for its case and length, and once in
                // its kind's cell.
                for (Tally* tally : {&totals[c][l], &byKind[c][l][kind]}) {
                    tally->passed += passed ? 1 : 0;
                    ++tally->tried;
                }
            }
        }
    }
    // Only the trials are timed, not building the texts.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("Trials per length and case: %llu, seed %llu, %.1f s.\n\n", static_cast<unsigned long long>(trials),
                static_cast<unsigned long long>(seed), seconds);
    std::printf(
        "Judged as text (passes / trials = rate; \"< x\" is the one-sided 95 %% upper bound when none "
        "passed):\n\n");
    std::printf("| length | random wrong key | first-group typo | right key |\n|---:|---:|---:|---:|\n");
    for (std::size_t l = 0; l < lengths.size(); ++l) {
        std::printf("| %zu | %s | %s | %s |\n", lengths[l], Count(totals[kRandomKey][l]).c_str(),
                    Count(totals[kMistyped][l]).c_str(), Count(totals[kRightKey][l]).c_str());
    }
    // Each case gets its own table, with columns in the kinds' order and cells that show rates
    // without counts.
    for (int c = 0; c < kCases; ++c) {
        std::printf("\nBy kind of text, %s:\n\n| length |", kCaseNames[c]);
        for (const Kind& kind : kinds) std::printf(" %s |", kind.name.c_str());
        std::printf("\n|---:|");
        for (std::size_t k = 0; k < kinds.size(); ++k) std::printf("---:|");
        std::printf("\n");
        for (std::size_t l = 0; l < lengths.size(); ++l) {
            std::printf("| %zu |", lengths[l]);
            for (std::size_t k = 0; k < kinds.size(); ++k) std::printf(" %s |", Rate(byKind[c][l][k]).c_str());
            std::printf("\n");
        }
    }
    std::printf(
        "\nShortest length from which every longer one measured stays below the limit, by the rate seen "
        "(by its upper bound):\n\n");
    std::printf("| text | random wrong key below 1 in 10,000 | first-group typo below 1 in 1,000 |\n|---|---|---|\n");
    // Each row gives, for all kinds or one kind, the threshold by the rate seen and, in
    // parentheses, by its upper bound. The limits are 1e-4 for random wrong keys and 1e-3 for
    // typos.
    const auto row = [&](const std::string& name, const std::vector<Tally>& random, const std::vector<Tally>& typo) {
        std::printf("| %s | %s (%s) | %s (%s) |\n", name.c_str(),
                    Length(Threshold(lengths, random, 1e-4, false)).c_str(),
                    Length(Threshold(lengths, random, 1e-4, true)).c_str(),
                    Length(Threshold(lengths, typo, 1e-3, false)).c_str(),
                    Length(Threshold(lengths, typo, 1e-3, true)).c_str());
    };
    row("all kinds", totals[kRandomKey], totals[kMistyped]);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        // Each kind's column is copied out of byKind, so Threshold gets one tally per length.
        std::vector<Tally> random, typo;
        for (std::size_t l = 0; l < lengths.size(); ++l) {
            random.push_back(byKind[kRandomKey][l][k]);
            typo.push_back(byKind[kMistyped][l][k]);
        }
        row(kinds[k].name, random, typo);
    }
    return 0;
}
