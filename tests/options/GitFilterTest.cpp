#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cipher/CipherKey.h"
#include "options/git/GitFilter.h"
#include "options/git/KeyCheck.h"
#include "options/git/PacketLine.h"
#include "options/git/Spool.h"
#include "tests/common/KeyedCipher.h"

namespace ciphora {
namespace {

class StringSink : public ByteSink {
public:
    using ByteSink::Write;
    void Write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

// Hands out `text` at most `step` bytes a read, as a pipe does when the
// writer is slow.
PacketReader::ReadSome ReadingFrom(std::string text, std::size_t step) {
    return [text = std::move(text), step, at = std::size_t{0}](void* buffer, std::size_t size) mutable {
        const std::size_t piece = std::min({size, step, text.size() - at});
        std::memcpy(buffer, text.data() + at, piece);
        at += piece;
        return piece;
    };
}

std::string Packet(std::string_view data) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t length = data.size() + 4;
    std::string packet;
    for (int shift = 12; shift >= 0; shift -= 4) packet += kHex[(length >> shift) & 0xF];
    return packet + std::string(data);
}

TEST(PacketReader, ReadsPacketsHoweverTheyArrive) {
    const std::string input = Packet("version=2\n") + "0000" + Packet("no line end") + Packet(std::string(65516, 'x'));
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
        PacketReader reader(ReadingFrom(input, step));
        EXPECT_EQ(reader.NextText(), "version=2") << step;
        EXPECT_EQ(reader.NextText(), std::nullopt);
        EXPECT_EQ(reader.NextText(), "no line end");
        const PacketReader::Packet largest = reader.Next();
        EXPECT_EQ(largest.kind, PacketReader::Packet::Kind::Data);
        EXPECT_EQ(largest.data, std::string(65516, 'x'));
        EXPECT_EQ(reader.Next().kind, PacketReader::Packet::Kind::End);
    }
}

TEST(PacketReader, RefusesWhatBreaksTheFraming) {
    const std::pair<std::string, std::string> cases[] = {
        {"00", "the input ended inside a packet"},
        {"000a12", "the input ended inside a packet"},
        {"zz00", "a packet's length is no hexadecimal number: \"zz00\""},
        {"0004", "a packet of length 4, which no filter conversation has"},
        {"0003", "a packet of length 3, which no filter conversation has"},
        {"fff1", "a packet of length 65521, which no filter conversation has"},
    };
    for (const auto& [input, message] : cases) {
        PacketReader reader(ReadingFrom(input, 2));
        try {
            reader.Next();
            ADD_FAILURE() << input << " was read";
        } catch (const ProtocolError& error) {
            EXPECT_EQ(error.what(), message) << input;
        }
    }
    PacketReader endsInAList(ReadingFrom(Packet("command=clean\n"), 100));
    EXPECT_EQ(endsInAList.NextText(), "command=clean");
    EXPECT_THROW(endsInAList.NextText(), ProtocolError);
}

TEST(PacketWriter, SplitsContentIntoTheLargestPacketsAndReadsBack) {
    StringSink sink;
    PacketWriter writer(sink);
    const std::string content(2 * kLargestPacketData + 1, 'c');
    writer.Text("status=success");
    writer.FlushPacket();
    writer.Data(content.data(), content.size());
    writer.FlushPacket();
    writer.Send();
    EXPECT_EQ(sink.text.substr(0, 19), "0013status=success\n");
    PacketReader reader(ReadingFrom(sink.text, 4096));
    EXPECT_EQ(reader.NextText(), "status=success");
    EXPECT_EQ(reader.NextText(), std::nullopt);
    PacketContent read(reader);
    std::string back(content.size() + 10, '\0');
    back.resize(read.Read(back.data(), back.size()));
    EXPECT_EQ(back, content);
    EXPECT_TRUE(read.Ended());
    EXPECT_EQ(sink.text.size(), 4 + 15 + 4 + 3 * 4 + content.size() + 4);
}

TEST(PacketContent, SkipsWhatIsLeftUpToItsFlush) {
    const std::string input = Packet("abc") + Packet("def") + "0000" + Packet("next\n");
    PacketReader reader(ReadingFrom(input, 5));
    PacketContent content(reader);
    char two[2];
    EXPECT_EQ(content.Read(two, 2), 2u);
    EXPECT_FALSE(content.Ended());
    content.Skip();
    EXPECT_TRUE(content.Ended());
    EXPECT_EQ(reader.NextText(), "next");
}

TEST(Spool, HoldsInMemoryThenInAScratchFileAndGivesEveryByteBack) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{1000}}) {
        Spool spool(256);
        std::string expected;
        for (std::size_t i = 0; i < size; ++i) expected += static_cast<char>('a' + i % 26);
        spool.WriteAt(0, nullptr, 0);  // an empty file's stream passes no buffer
        // The second half first, at its offset, as a worker may write it.
        spool.WriteAt(size / 2, expected.data() + size / 2, size - size / 2);
        spool.WriteAt(0, expected.data(), size / 2);
        EXPECT_EQ(spool.InMemory(), size <= 256) << size;
        EXPECT_EQ(spool.Size(), size);
        std::string back;
        spool.Replay(7, [&back](const char* data, std::size_t piece) {
            EXPECT_LE(piece, 7u);
            back.append(data, piece);
        });
        EXPECT_EQ(back, expected) << size;
        spool.Clear();
        spool.Write("again");
        EXPECT_TRUE(spool.InMemory());
        EXPECT_EQ(spool.Size(), 5u);
    }
}

// One conversation with the filter, as git holds it: the handshake, then
// each request with its content.
struct Request {
    std::string command;
    std::string content;
    std::string path = "dir/a file.txt";
};

struct Answer {
    std::vector<std::string> status;
    std::string content;
    std::vector<std::string> finalStatus;
};

struct Conversation {
    std::vector<std::string> capabilities;
    std::vector<Answer> answers;
    RunStatus status;
};

// A repository without a key check.
std::optional<std::string> NoKeyCheck() { return std::nullopt; }

Conversation Converse(const std::optional<CipherKey>& key, const std::vector<Request>& requests,
                      const std::vector<std::string>& offered = {"clean", "smudge", "delay"},
                      const RepositoryKey::CheckReader& readCheck = NoKeyCheck) {
    StringSink toFilter;
    PacketWriter git(toFilter);
    git.Text("git-filter-client");
    git.Text("version=2");
    git.FlushPacket();
    for (const std::string& capability : offered) git.Text("capability=" + capability);
    git.FlushPacket();
    for (const Request& request : requests) {
        git.Text("command=" + request.command);
        git.Text("pathname=" + request.path);
        git.Text("ref=refs/heads/main");
        git.FlushPacket();
        git.Data(request.content.data(), request.content.size());
        git.FlushPacket();
    }
    git.Send();

    StringSink fromFilter;
    PacketReader in(ReadingFrom(toFilter.text, 999));
    PacketWriter out(fromFilter);
    Messages messages(std::nullopt, true);
    Conversation conversation;
    conversation.status = GitFilter(in, out, key, true, messages, readCheck).Serve();

    PacketReader answers(ReadingFrom(fromFilter.text, 1 << 16));
    const auto list = [&answers] {
        std::vector<std::string> lines;
        while (const std::optional<std::string> line = answers.NextText()) lines.push_back(*line);
        return lines;
    };
    EXPECT_EQ(list(), (std::vector<std::string>{"git-filter-server", "version=2"}));
    conversation.capabilities = list();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        Answer answer;
        answer.status = list();
        if (answer.status == std::vector<std::string>{"status=success"}) {
            PacketContent content(answers);
            char buffer[4096];
            while (const std::size_t got = content.Read(buffer, sizeof(buffer))) answer.content.append(buffer, got);
            answer.finalStatus = list();
        }
        conversation.answers.push_back(answer);
    }
    EXPECT_EQ(answers.Next().kind, PacketReader::Packet::Kind::End);
    return conversation;
}

const std::vector<std::string> kSuccess{"status=success"};
const std::vector<std::string> kError{"status=error"};

TEST(GitFilter, CleansAndSmudgesAsTheCipherDoesAndOffersOnlyWhatGitOffered) {
    const CipherKey key = *ParsePaddedKeyText(testing::kTestKey);
    const std::string letter = "Dear reader,\r\nthis letter has two lines and a third without its end";
    const std::string large(3u << 20, 'q');  // past what is held in memory before it streams
    const Conversation conversation = Converse(key, {{"clean", letter},
                                                     {"smudge", testing::Enciphered(letter)},
                                                     {"clean", ""},
                                                     {"smudge", ""},
                                                     {"clean", large + "\n"},
                                                     {"smudge", testing::Enciphered(large + "\n")}});
    EXPECT_EQ(conversation.capabilities, (std::vector<std::string>{"capability=clean", "capability=smudge"}));
    ASSERT_EQ(conversation.answers.size(), 6u);
    const std::string expected[] = {testing::Enciphered(letter),       letter,      "", "",
                                    testing::Enciphered(large + "\n"), large + "\n"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(conversation.answers[i].status, kSuccess) << i;
        EXPECT_TRUE(conversation.answers[i].content == expected[i]) << i;  // megabytes: not printed
        EXPECT_TRUE(conversation.answers[i].finalStatus.empty()) << i;
    }
    EXPECT_FALSE(conversation.status.Failed());

    EXPECT_EQ(Converse(key, {}, {"smudge"}).capabilities, (std::vector<std::string>{"capability=smudge"}));
}

TEST(GitFilter, RefusesEachFileItCannotVouchForAndGoesOn) {
    const CipherKey key = *ParsePaddedKeyText(testing::kTestKey);
    const CipherKey wrong = *ParsePaddedKeyText("118032209004188");
    const std::string letter = "A letter of some length, so that a wrong key shows in what it deciphers to.\n";
    // Digits past what is held in memory have streamed through the cipher
    // before they show to be no sound cipher text: too late to pass them.
    const std::string longCipher = testing::Enciphered(std::string(std::size_t{1} << 19, 'q'));
    const std::vector<Request> requests = {
        {"smudge", longCipher.substr(0, longCipher.size() - 4)},  // cut inside a code
        {"delay", "whatever"},                                    // a command it does not know
        {"smudge", testing::Enciphered(letter)},
    };
    const Conversation conversation = Converse(key, requests);
    ASSERT_EQ(conversation.answers.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(conversation.answers[i].status, kError) << i;
    EXPECT_EQ(conversation.answers[2].status, kSuccess);
    EXPECT_EQ(conversation.answers[2].content, letter);
    EXPECT_EQ(conversation.status.Status(), StatusOf(Failure::FileRefused));

    // A wrong key: every file refused, none of its bytes sent.
    const Conversation wrongKey = Converse(wrong, {{"smudge", testing::Enciphered(letter)}, {"clean", letter}});
    EXPECT_EQ(wrongKey.answers[0].status, kError);
    EXPECT_EQ(wrongKey.answers[1].status, kSuccess);

    // A short text says little of itself; this wrong key leaves 14 bytes
    // without a control character, of which 8 are above 127 and no UTF-8.
    const Conversation shortText =
        Converse(*ParsePaddedKeyText("117108209004188"), {{"smudge", testing::Enciphered("hello world 1\n")}});
    EXPECT_EQ(shortText.answers[0].status, kError);

    // No key: every file refused, clean too, so that no plain text is kept.
    const Conversation noKey = Converse(std::nullopt, {{"clean", letter}, {"smudge", testing::Enciphered(letter)}});
    EXPECT_EQ(noKey.answers[0].status, kError);
    EXPECT_EQ(noKey.answers[1].status, kError);
}

// History from before the filter, and commits from a clone without it, are
// readable in the repository as they are: checked out as they stand, past
// what the filter holds in memory too, and the files after them as well.
TEST(GitFilter, WhatWasNeverEncipheredIsCheckedOutAsItStands) {
    const CipherKey key = *ParsePaddedKeyText(testing::kTestKey);
    const std::string letter = "A letter of some length, so that a wrong key shows in what it deciphers to.\n";
    std::string large;
    while (large.size() < (std::size_t{3} << 20))
        large += "notes of a meeting, line " + std::to_string(large.size()) + "\n";
    std::string reduced = testing::Enciphered("ab");
    reduced.replace(0, 3, "356");
    const std::string plainBlobs[] = {
        "a plain text, committed without the filter\n",
        "2024 plan: 100 101 102\n",                // digits first, then what cipher text never holds
        std::string("\x89PNG\r\n\x1a\n\0\0", 10),  // a binary file
        large,
        // Digits held whole that are no sound cipher text: numbers, and
        // cipher text damaged.
        "2024", "100\n", testing::Enciphered(letter).substr(0, 100),  // cut inside a code
        reduced,                                                      // a code above 255
        "100101\r\n102\r\n",                                          // a short line before the last
    };
    std::vector<std::string> blobs(std::begin(plainBlobs), std::end(plainBlobs));
    // Cipher text with one byte that no cipher text holds, anywhere in it:
    // the bytes beside the digits, CR and LF, and those with the top bit set.
    const std::string cipherText = testing::Enciphered(letter);
    for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{63}, std::size_t{64},
                                 cipherText.size() - 9, cipherText.size() - 1})
        for (const char foreign : {'/', ':', '\x09', '\x0B', '\x0C', '\x0E', '\xB0', '\x8D', '\x8A', 'x'}) {
            blobs.push_back(cipherText);
            blobs.back()[at] = foreign;
        }
    for (const std::string& blob : blobs) {
        const Conversation conversation =
            Converse(key, {{"smudge", blob}, {"smudge", testing::Enciphered(letter)}, {"clean", blob}});
        ASSERT_EQ(conversation.answers.size(), 3u);
        EXPECT_EQ(conversation.answers[0].status, kSuccess) << blob.substr(0, 20);
        EXPECT_TRUE(conversation.answers[0].content == blob) << blob.substr(0, 20);
        EXPECT_EQ(conversation.answers[1].content, letter);
        // Added again, it is enciphered as any file is.
        EXPECT_TRUE(conversation.answers[2].content == testing::Enciphered(blob));
        EXPECT_EQ(conversation.status.Status(), kExitDone);
    }
}

// With a key check in the repository nothing is guessed: the right key
// deciphers whatever it enciphered, binary or text, and a wrong one
// enciphers and deciphers nothing at all.
TEST(GitFilter, TheRepositorysKeyCheckDecidesWhereTheTextWasGuessedAt) {
    const CipherKey key = *ParsePaddedKeyText(testing::kTestKey);
    const CipherKey wrong = *ParsePaddedKeyText("118032209004188");
    const std::string checkText = KeyCheckText(MakeKeyCheck(key, 1000));
    int reads = 0;
    const auto readCheck = [&]() -> std::optional<std::string> {
        ++reads;
        return checkText;
    };
    const std::string binary("\x89PNG\r\n\x1a\n\0\0\x01\x02\x7f\xff", 14);
    const std::string letter = "A letter\n";
    const std::vector<Request> requests = {
        {"smudge", testing::Enciphered(binary)},
        {"clean", binary},
        {"smudge", testing::Enciphered(letter)},
        {"smudge", "a plain text, committed without the filter\n"},
        {"clean", checkText, ".ciphora"},
        {"smudge", checkText, ".ciphora"},
        // git's own files, which it reads without the filter, pass as they
        // stand whatever a pattern says.
        {"clean", "* filter=ciphora\n", ".gitattributes"},
        {"clean", "*.log\n", "notes/.gitignore"},
        {"clean", "[submodule \"x\"]\n", ".gitmodules"},
    };

    const Conversation right = Converse(key, requests, {"clean", "smudge"}, readCheck);
    ASSERT_EQ(right.answers.size(), requests.size());
    const std::string expected[] = {binary,
                                    testing::Enciphered(binary),
                                    letter,
                                    "a plain text, committed without the filter\n",
                                    checkText,
                                    checkText,
                                    "* filter=ciphora\n",
                                    "*.log\n",
                                    "[submodule \"x\"]\n"};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(right.answers[i].status, kSuccess) << i;
        EXPECT_EQ(right.answers[i].content, expected[i]) << i;
    }
    EXPECT_EQ(right.status.Status(), kExitDone);
    EXPECT_EQ(reads, 1) << "the check is read once for the whole run";

    // The key check refuses a wrong key, which would pass for the right one
    // on the letter's guess.
    const Conversation wrongKey = Converse(wrong, requests, {"clean", "smudge"}, readCheck);
    const std::vector<std::string> wrongKeyStatus[] = {kError,   kError,   kError,   kSuccess, kSuccess,
                                                       kSuccess, kSuccess, kSuccess, kSuccess};
    for (std::size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(wrongKey.answers[i].status, wrongKeyStatus[i]) << i;
    EXPECT_EQ(wrongKey.status.Status(), StatusOf(Failure::FileRefused));

    // A check that cannot be used vouches for no key.
    const Conversation unusable = Converse(key, {{"clean", letter}, {"smudge", testing::Enciphered(letter)}},
                                           {"clean", "smudge"}, [] { return std::optional<std::string>("scrypt 1"); });
    EXPECT_EQ(unusable.answers[0].status, kError);
    EXPECT_EQ(unusable.answers[1].status, kError);

    // Until a fresh clone has written the check, files are judged as before.
    int looks = 0;
    const auto checkComesSecond = [&]() -> std::optional<std::string> {
        return ++looks == 1 ? std::nullopt : std::optional<std::string>(checkText);
    };
    const Conversation clone =
        Converse(key, {{"smudge", testing::Enciphered(letter)}, {"smudge", testing::Enciphered(binary)}}, {"smudge"},
                 checkComesSecond);
    EXPECT_EQ(clone.answers[0].content, letter);
    EXPECT_EQ(clone.answers[1].content, binary);
    EXPECT_EQ(looks, 2);
}

TEST(GitFilter, EndsWhenTheConversationBreaks) {
    const CipherKey key = *ParsePaddedKeyText(testing::kTestKey);
    const std::pair<std::string, std::string> cases[] = {
        {Packet("git-filter-client\n") + Packet("version=3\n") + "0000", "no version 2"},
        {Packet("git-filter-server\n"), "the wrong greeting"},
        {Packet("git-filter-client\n") + Packet("version=2\n") + "0000" + Packet("capability=clean\n") + "0000" +
             Packet("command=clean\n") + "0000" + Packet("abc"),
         "content cut short"},
    };
    for (const auto& [input, what] : cases) {
        StringSink answers;
        PacketReader in(ReadingFrom(input, 10));
        PacketWriter out(answers);
        Messages messages(std::nullopt, true);
        const RunStatus status = GitFilter(in, out, key, true, messages, NoKeyCheck).Serve();
        EXPECT_EQ(status.Status(), StatusOf(Failure::InputUnreadable)) << what;
    }
}

}  // namespace
}  // namespace ciphora
