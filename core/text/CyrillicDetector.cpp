// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/CyrillicDetector.h"

#include "text/SourceDecoder.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace quorvit::text {

namespace {

// The encodings told apart, with iconv's names; a tie is no verdict.
struct Candidate {
    SourceEncoding encoding;
    const char *iconvName;
};
constexpr std::array<Candidate, 4> kCandidates{{
    {SourceEncoding::Windows1251, "CP1251"},
    {SourceEncoding::Koi8R, "KOI8-R"},
    {SourceEncoding::Cp866, "CP866"},
    {SourceEncoding::Iso88595, "ISO-8859-5"},
}};

// The Russian letters, and how often each occurs, in hundredths of a per
// cent (frequencies of Russian prose).
constexpr std::u32string_view kAlphabet = U"абвгдежзийклмнопрстуфхцчшщъыьэюяё";
constexpr std::array<int, 33> kLetterFrequency{
    801, 159, 454, 170, 298, 845, 94,   165, // а б в г д е ж з
    735, 121, 349, 440, 321, 670, 1097, 281, // и й к л м н о п
    473, 547, 626, 262, 26,  97,  48,   144, // р с т у ф х ц ч
    73,  36,  4,   190, 174, 32,  64,   201, // ш щ ъ ы ь э ю я
    4,                                       // ё
};
// The commonest pairs of letters in Russian prose.
constexpr std::u32string_view kCommonPairs = U"ст но то на ен ов ни ра во ко ал ро ре пр ер ос ли го ор ет "
                                             U"ан по ло ол ва ел ис ть не ом ка од ла ле от ат ар да те ль";

// A reading's score adds up natural logarithms of how likely Russian text is
// to hold what the reading shows. A Russian letter beyond ASCII weighs the
// logarithm of its frequency; any other character beyond ASCII weighs:
constexpr double kNoCharacter = -12;   // a byte that is none, or a C1 control character
constexpr double kOtherCharacter = -9; // box drawing, other symbols, other Cyrillic alphabets' letters
constexpr double kPunctuation = -5;    // what Russian typesetting uses beyond ASCII: dashes, quotes
// How likely a word that holds a letter beyond ASCII is to be written so.
constexpr double kLowerWord = 0.85;
constexpr double kCapitalisedWord = 0.12; // one capital letter first
constexpr double kCapitalsWord = 0.03;    // all capitals, two letters or more
constexpr double kMixedWord = 0.001;      // any other mix of cases
constexpr double kOneLowerLetter = 0.85;  // a word of one letter
constexpr double kOneCapitalLetter = 0.15;
// What each common pair of letters in a word (kCommonPairs) adds.
constexpr double kCommonPair = 1;
// What Russian spelling hardly ever has: ь or ъ first in a word or after a
// vowel, й, ь or ъ; й after a consonant; runs of more than four consonants
// or two vowels.
constexpr double kBadSign = -5;
constexpr double kBadShortI = -3;
constexpr double kLongRun = -3;
constexpr int kConsonantRun = 5;
constexpr int kVowelRun = 3;

// What a character is, for the scoring.
enum class LetterCase : std::uint8_t { None, Lower, Upper };              // None: no letter of any alphabet
enum class Sound : std::uint8_t { None, Vowel, Consonant, Sign, ShortI }; // of a Russian letter: Sign is ь, ъ

struct Reading {
    float weight = 0; // of a character beyond ASCII
    LetterCase letterCase = LetterCase::None;
    Sound sound = Sound::None;
    std::int8_t letter = -1; // a Russian letter: its place in kAlphabet
};
using ReadingTable = std::array<Reading, 256>;

constexpr char32_t kNoCodePoint = kNotACharacter;

bool isPunctuation(char32_t c)
{
    switch (c) {
    case 0x00A0: // no-break space
    case 0x00A7: // §
    case 0x00A9: // ©
    case 0x00AB: // «
    case 0x00B0: // °
    case 0x00BB: // »
    case 0x2013: // –
    case 0x2014: // —
    case 0x2018: // ‘
    case 0x2019: // ’
    case 0x201C: // “
    case 0x201D: // ”
    case 0x201E: // „
    case 0x2022: // •
    case 0x2026: // …
    case 0x2116: // №
        return true;
    default: return false;
    }
}

Reading readingOf(char32_t c)
{
    Reading r;
    if (c < 0x80) {
        const bool lower = c >= 'a' && c <= 'z';
        if (lower || (c >= 'A' && c <= 'Z'))
            r.letterCase = lower ? LetterCase::Lower : LetterCase::Upper;
        return r;
    }
    // А to я, Ё and ё; U+0400 to U+045F holds the letters of other Cyrillic alphabets.
    const bool russian = (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451;
    if (c >= 0x400 && c <= 0x45F)
        r.letterCase = c >= 0x430 ? LetterCase::Lower : LetterCase::Upper;
    if (!russian) {
        r.weight = static_cast<float>(c == kNoCodePoint || (c >= 0x80 && c < 0xA0) ? kNoCharacter
                                      : isPunctuation(c)                           ? kPunctuation
                                                                                   : kOtherCharacter);
        return r;
    }
    const char32_t lower = c == 0x401 || c == 0x451 ? U'ё' : U'а' + (c - 0x410) % 32;
    const std::size_t letter = kAlphabet.find(lower);
    r.letter = static_cast<std::int8_t>(letter);
    r.weight = static_cast<float>(std::log(kLetterFrequency[letter] / 10000.0));
    if (std::u32string_view(U"аеёиоуыэюя").find(lower) != std::u32string_view::npos)
        r.sound = Sound::Vowel;
    else if (lower == U'ь' || lower == U'ъ')
        r.sound = Sound::Sign;
    else if (lower == U'й')
        r.sound = Sound::ShortI;
    else
        r.sound = Sound::Consonant;
    return r;
}

ReadingTable readingTable(const char *encoding)
{
    const std::array<char32_t, 256> characters = byteCharacters(encoding);
    ReadingTable table;
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = readingOf(characters[b]);
    return table;
}

struct Pairs {
    std::array<std::array<bool, kAlphabet.size()>, kAlphabet.size()> common{};
};

const Pairs &pairs()
{
    static const Pairs table = [] {
        Pairs p;
        for (std::size_t i = 0; i + 1 < kCommonPairs.size(); i += 3)
            p.common[kAlphabet.find(kCommonPairs[i])][kAlphabet.find(kCommonPairs[i + 1])] = true;
        return p;
    }();
    return table;
}

// The score of one reading of a sample, built a character at a time.
class ReadingScore {
  public:
    void add(const Reading &r, bool beyondAscii)
    {
        if (beyondAscii) {
            m_score += r.weight;
            m_letters += r.letter >= 0;
        }
        if (r.letterCase == LetterCase::None)
            return endWord();
        m_wordBeyondAscii |= beyondAscii;
        if (m_wordLength++ == 0)
            m_firstCapital = r.letterCase == LetterCase::Upper;
        else
            m_laterCapitals += r.letterCase == LetterCase::Upper;
        if (r.letter < 0)
            return endRun();
        if (m_previousLetter >= 0 && pairs().common[m_previousLetter][r.letter])
            m_score += kCommonPair;
        if (r.sound == Sound::Sign && m_sound != Sound::Consonant)
            m_score += kBadSign;
        if (r.sound == Sound::ShortI && m_sound == Sound::Consonant)
            m_score += kBadShortI;
        m_consonants = r.sound == Sound::Consonant ? m_consonants + 1 : 0;
        m_vowels = r.sound == Sound::Vowel ? m_vowels + 1 : 0;
        if (m_consonants >= kConsonantRun || m_vowels >= kVowelRun)
            m_score += kLongRun;
        m_sound = r.sound;
        m_previousLetter = r.letter;
    }

    // The score of everything added, and the Russian letters beyond ASCII in it.
    double finish()
    {
        endWord();
        return m_score;
    }
    std::size_t letters() const { return m_letters; }

  private:
    void endWord()
    {
        if (m_wordBeyondAscii) {
            static const std::array<double, 6> kWeights{
                std::log(kMixedWord), std::log(kOneLowerLetter),  std::log(kOneCapitalLetter),
                std::log(kLowerWord), std::log(kCapitalisedWord), std::log(kCapitalsWord),
            };
            std::size_t form = 0; // a mix of cases
            if (m_wordLength == 1)
                form = m_firstCapital ? 2 : 1;
            else if (m_laterCapitals == 0)
                form = m_firstCapital ? 4 : 3;
            else if (m_firstCapital && m_laterCapitals == m_wordLength - 1)
                form = 5;
            m_score += kWeights[form];
        }
        m_wordLength = 0;
        m_laterCapitals = 0;
        m_wordBeyondAscii = false;
        endRun();
    }

    void endRun()
    {
        m_previousLetter = -1;
        m_sound = Sound::None;
        m_consonants = m_vowels = 0;
    }

    double m_score = 0;
    std::size_t m_letters = 0;
    // The word being read.
    std::size_t m_wordLength = 0;
    std::size_t m_laterCapitals = 0;
    bool m_firstCapital = false;
    bool m_wordBeyondAscii = false;
    // The run of Russian letters being read.
    std::int8_t m_previousLetter = -1;
    Sound m_sound = Sound::None;
    int m_consonants = 0;
    int m_vowels = 0;
};

} // namespace

std::optional<SourceEncoding> detectCyrillic(std::string_view text)
{
    static const std::array<ReadingTable, kCandidates.size()> tables = [] {
        std::array<ReadingTable, kCandidates.size()> t;
        for (std::size_t i = 0; i < kCandidates.size(); ++i)
            t[i] = readingTable(kCandidates[i].iconvName);
        return t;
    }();
    std::optional<std::size_t> best;
    double bestScore = 0;
    std::size_t bestLetters = 0;
    bool tie = false;
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
        ReadingScore reading;
        for (const char byte : text) {
            const auto b = static_cast<unsigned char>(byte);
            reading.add(tables[i][b], b >= 0x80);
        }
        const double score = reading.finish();
        if (best && score == bestScore) {
            tie = true;
        } else if (!best || score > bestScore) {
            best = i;
            bestScore = score;
            bestLetters = reading.letters();
            tie = false;
        }
    }
    if (!best || tie || bestLetters == 0)
        return std::nullopt;
    return kCandidates[*best].encoding;
}

} // namespace quorvit::text
