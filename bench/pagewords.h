#pragma once

// The words the parse benchmarks build their pages from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <QString>

// A small deterministic generator, so every run times the same page.
class Words {
public:
    QString next() { return QString::fromLatin1(kWords[pick(kWords.size())]); }

    QString phrase(int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += u' ';
            const QString word = next();
            // Engines print the query words in bold inside snippets and titles.
            text += pick(7) == 0 ? QStringLiteral("<b>%1</b>").arg(word) : word;
        }
        return text;
    }

    std::size_t pick(std::size_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::size_t(state_ >> 33) % bound;
    }

private:
    static constexpr std::array<const char*, 48> kWords{
        "foo",      "bar",       "guide",    "online",   "free",     "best",       "review",
        "cheap",    "store",     "shop",     "prices",   "compare",  "home",       "page",
        "official", "site",      "news",     "articles", "forum",    "help",       "support",
        "download", "software",  "tools",    "tips",     "how",      "to",         "the",
        "and",      "for",       "with",     "your",     "from",     "about",      "world",
        "largest",  "directory", "resource", "company",  "products", "service",    "quality",
        "custom",   "discount",  "catalog",  "search",   "welcome",  "information"};

    std::uint64_t state_ = 20040105;
};

inline constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
