/*
 * Holds sample plain texts of several kinds, each kept as a named SampleText. TextsPeopleWrite
 * gives letters, source code and a table. It includes the English letter also in LF-only form and
 * the German one also in Latin-1, both made by the helpers here. OtherTexts gives numbers, base64,
 * JSON, a short note, Greek and single-byte French, built or written inline. Each call builds
 * fresh copies.
 */
#pragma once

// Texts of the kinds people encipher, and texts that are no prose but still
// what their owners wrote, for judging what deciphering gave.

#include <string>
#include <vector>

namespace ciphora::testing {

struct SampleText {
    // Points at a string literal, so it stays valid for the whole run.
    const char* name;
    std::string text;
};

// Every line, the last one included, ends with CR LF, and the text is ASCII only.
inline const std::string kEnglishLetter =
    "Dear Margaret,\r\n"
    "\r\n"
    "Thank you for your letter of the fourth, which reached us only yesterday\r\n"
    "because the post office in the village has been closed for repairs. We were\r\n"
    "glad to hear that the move went well and that the new house is warm enough\r\n"
    "now that the windows have been replaced. The children ask every day when they\r\n"
    "may come and visit, and I have promised them a weekend in the spring, if the\r\n"
    "roads are clear and you can bear the noise.\r\n"
    "\r\n"
    "Here the autumn has been wet and long. The apple harvest was better than we\r\n"
    "feared, and the cellar is full of jars again. Tom has finally finished the\r\n"
    "fence along the lower field, although the neighbour's goats have already found\r\n"
    "the one place where it is too low. We laughed about it for a week.\r\n"
    "\r\n"
    "Please give our love to Peter, and tell him that the books he lent us are safe\r\n"
    "and will come back with the children in April.\r\n"
    "\r\n"
    "With warm wishes from all of us,\r\n"
    "Anne\r\n";

// Line ends are bare LF. Its umlauts and ß sit in the literal as two-byte UTF-8 sequences when
// compiled with a UTF-8 execution charset, which Latin1 expects.
inline const std::string kGermanLetter =
    "Liebe Frau Müller,\n"
    "\n"
    "vielen Dank für Ihren freundlichen Brief vom letzten Dienstag. Wir haben uns\n"
    "sehr darüber gefreut, dass Sie nach so langer Zeit wieder an uns gedacht haben.\n"
    "Hier in Köln ist der Herbst früh gekommen: Die Blätter fallen schon, und morgens\n"
    "liegt über den Wiesen am Rhein ein dichter, grauer Nebel. Unser Garten hat in\n"
    "diesem Jahr überraschend viele Äpfel getragen, so dass wir fast jede Woche einen\n"
    "Kuchen backen.\n"
    "\n"
    "Die Kinder gehen inzwischen beide zur Schule. Jonas liest begeistert alles, was\n"
    "ihm zwischen die Finger gerät, vor allem Bücher über Tiere und ferne Länder.\n"
    "Lena übt jeden Nachmittag Klavier; die Nachbarn sind zum Glück geduldig.\n"
    "\n"
    "Wie geht es Ihrem Mann? Wir wünschen ihm von Herzen gute Besserung und hoffen,\n"
    "dass er bald wieder seine Spaziergänge durch den Stadtwald machen kann. Grüßen\n"
    "Sie ihn bitte herzlich von uns allen.\n"
    "\n"
    "Mit herzlichen Grüßen aus dem Rheinland\n"
    "Ihre Familie Schäfer\n";

// A small C++ class with LF line ends, held only as text and never compiled.
inline const std::string kSourceCode =
    "#include <algorithm>\n"
    "#include <vector>\n"
    "\n"
    "// Keeps the largest `count` values seen so far, smallest first.\n"
    "class LargestValues {\n"
    "public:\n"
    "    explicit LargestValues(std::size_t count) : count_(count) {}\n"
    "\n"
    "    void See(int value) {\n"
    "        if (values_.size() < count_) {\n"
    "            values_.insert(std::upper_bound(values_.begin(), values_.end(), value), value);\n"
    "            return;\n"
    "        }\n"
    "        if (count_ == 0 || value <= values_.front()) return;\n"
    "        values_.erase(values_.begin());\n"
    "        values_.insert(std::upper_bound(values_.begin(), values_.end(), value), value);\n"
    "    }\n"
    "\n"
    "    const std::vector<int>& Values() const { return values_; }\n"
    "\n"
    "private:\n"
    "    std::size_t count_;\n"
    "    std::vector<int> values_;\n"
    "};\n";

// Comma-separated rows under a header line, 16 lines in all, each ended by LF.
inline const std::string kTable =
    "id,name,city,amount,date\n"
    "1,Alice,Berlin,120.50,2024-01-03\n"
    "2,Bob,Hamburg,87.00,2024-01-04\n"
    "3,Carla,Munich,1032.75,2024-01-09\n"
    "4,Dieter,Cologne,45.10,2024-01-11\n"
    "5,Eve,Frankfurt,390.00,2024-01-15\n"
    "6,Frank,Stuttgart,12.99,2024-01-17\n"
    "7,Grete,Leipzig,768.40,2024-01-22\n"
    "8,Hans,Dresden,56.00,2024-01-23\n"
    "9,Ida,Hanover,2210.05,2024-01-28\n"
    "10,Jan,Nuremberg,99.95,2024-02-01\n"
    "11,Karin,Bremen,310.20,2024-02-06\n"
    "12,Lutz,Essen,74.35,2024-02-08\n"
    "13,Marta,Dortmund,1500.00,2024-02-13\n"
    "14,Nils,Bonn,8.45,2024-02-19\n"
    "15,Olga,Kiel,642.80,2024-02-26\n";

// The letter with bare LF line ends, as Unix editors save it.
inline std::string LfOnly(const std::string& text) {
    std::string lf;
    // Removes every CR, not only those before an LF.
    for (char c : text)
        if (c != '\r') lf += c;
    return lf;
}

// The German letter in Latin-1, one byte an umlaut, as older Windows
// programs save it.
inline std::string Latin1(const std::string& utf8) {
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // A 0xC3 lead byte with a byte after it becomes that next byte plus 0x40: ü, stored as C3
        // BC, becomes the single byte FC. Other bytes, and a 0xC3 at the very end, are copied
        // unchanged.
        if (byte == 0xC3 && i + 1 < utf8.size()) {
            latin1 += static_cast<char>(static_cast<unsigned char>(utf8[++i]) + 0x40);
        } else {
            latin1 += utf8[i];
        }
    }
    return latin1;
}

// The texts a wrong first key group must never pass as text.
inline std::vector<SampleText> TextsPeopleWrite() {
    // Six texts. The second and fourth are built from the first and third, so a change to a letter
    // reaches both of its forms.
    return {{"English, CR LF", kEnglishLetter}, {"English, LF only", LfOnly(kEnglishLetter)},
            {"German, UTF-8", kGermanLetter},   {"German, Latin-1", Latin1(kGermanLetter)},
            {"source code", kSourceCode},       {"a table of values", kTable}};
}

// Texts that are no prose, which the right key must not call shifted.
inline std::vector<SampleText> OtherTexts() {
    std::string numbers;
    std::string base64;
    for (int i = 0; i < 400; ++i) {
        // Gives 400 lines of values below 100003: i = 1 gives 7919, and i = 13 gives 102947 mod
        // 100003 = 2944.
        numbers += std::to_string((i * 7919) % 100003) + "\n";
        // Cycles through the 48 characters of the literal, giving 400 characters with no line end.
        base64 += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlq"[i % 48];
    }
    // The JSON and the Greek line have no line end. The French line holds single bytes above 127
    // that are not valid UTF-8 and ends with CR LF.
    return {{"a column of numbers", numbers},
            {"base64 on one line", base64},
            {"JSON on one line", R"([{"id":1,"name":"Alice","tags":["a","b"],"score":12.5},)"
                                 R"({"id":2,"name":"Bob","tags":[],"score":7},{"id":3,"name":"Carla"}])"},
            {"a note too short to judge", "See you at eight.\n"},
            {"Greek, UTF-8, one line", "Καλημέρα σας, φίλοι μου. Ελπίζω να είστε όλοι καλά και να περνάτε όμορφα."},
            {"Windows-1252 French",
             "Le caf\xe9 \xe9tait ferm\xe9, alors nous sommes all\xe9s \xe0 la "
             "biblioth\xe8que pour lire.\r\n"}};
}

}  // namespace ciphora::testing
