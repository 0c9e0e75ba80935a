#include "xmlelement.h"

#include "savefile.h"
#include "sharedtexts.h"

#include <algorithm>
#include <optional>
#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The text with every character an XML document cannot carry (control characters but
// tab and line ends, U+FFFE, U+FFFF, a lone surrogate) replaced by U+FFFD; `replaced`
// counts them. A text without any is returned as it is, uncopied.
QString xmlSafe(const QString& text, qsizetype& replaced) {
    // Nearly every text is made of characters that fit without a second look.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar unit) {
        const char16_t c = unit.unicode();
        return (c >= 0x20 && c < 0xD800) || c == 0x9 || c == 0xA || c == 0xD;
    });
    if (plain)
        return text;
    QString safe;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        const bool pair = unit.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(unit, text.at(i + 1)) : unit.unicode();
        const bool fits = !unit.isSurrogate() ? isXmlCharacter(c) : pair;
        if (!fits) {
            if (safe.isNull())
                safe = text;
            safe[i] = QChar::ReplacementCharacter;
            ++replaced;
        }
        if (pair)
            ++i;
    }
    return safe.isNull() ? text : safe;
}

// Takes what the XML writer writes, a few bytes at a time, and hands it to the file in
// large pieces: a buffered file costs more for each write than the writer does.
class ChunkedWriter : public QIODevice {
public:
    explicit ChunkedWriter(QIODevice& file) : file_(file) {
        chunk_.reserve(kChunkSize + kChunkSize / 4);
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Hands over what is left; false when the file did not take it all.
    bool Finish() { return writeChunk(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        chunk_.append(data, qsizetype(size));
        if (chunk_.size() >= kChunkSize && !writeChunk())
            return -1;
        return size;
    }

private:
    static constexpr qsizetype kChunkSize = 64 * 1024;

    bool writeChunk() {
        const bool written = chunk_.isEmpty() || file_.write(chunk_) == chunk_.size();
        chunk_.resize(0); // keeps the room for the next chunk
        return written;
    }

    QIODevice& file_;
    QByteArray chunk_;
};

// The element's start tag, attributes, text and children, without its end tag.
void writeOpen(QXmlStreamWriter& writer, const XmlElement& element, qsizetype& replaced);

void write(QXmlStreamWriter& writer, const XmlElement& element, qsizetype& replaced) {
    writeOpen(writer, element, replaced);
    writer.writeEndElement();
}

void writeOpen(QXmlStreamWriter& writer, const XmlElement& element, qsizetype& replaced) {
    writer.writeStartElement(element.Name());
    for (const auto& [name, value] : element.Attributes())
        writer.writeAttribute(name, xmlSafe(value, replaced));
    if (!element.Text().isEmpty())
        writer.writeCharacters(xmlSafe(element.Text(), replaced));
    for (int i = 0; i < element.ChildCount(); ++i)
        write(writer, element.Child(i), replaced);
}

// Deeper documents are refused rather than read by ever deeper recursion.
constexpr int kMaxDepth = 256;

// The line of the first start tag with more than XmlElement::kMaxAttributes attributes, or
// nothing. A plain scan of the bytes (attribute values cannot hold "<", markup that is not
// a tag is skipped), so that such a tag is refused before the XML reader spends time on
// it: checking many attributes for duplicates takes it time that grows with their square.
std::optional<qint64> lineOfCrowdedTag(QByteArrayView bytes) {
    qint64 line = 1;
    const qsizetype size = bytes.size();
    auto skipTo = [&](qsizetype from, QByteArrayView end) {
        const qsizetype at = bytes.indexOf(end, from);
        const qsizetype stop = at < 0 ? size : at + end.size();
        line += bytes.sliced(from, stop - from).count('\n');
        return stop;
    };
    qsizetype i = 0;
    while (i < size) {
        const char c = bytes[i];
        if (c == '\n')
            ++line;
        if (c != '<') {
            ++i;
            continue;
        }
        const QByteArrayView rest = bytes.sliced(i);
        if (rest.startsWith("<!--")) {
            i = skipTo(i, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            i = skipTo(i, "]]>");
        } else if (rest.startsWith("<?")) {
            i = skipTo(i, "?>");
        } else if (rest.startsWith("<!")) {
            i = skipTo(i, ">");
        } else {
            const qint64 tagLine = line;
            int attributes = 0;
            char quote = 0;
            for (++i; i < size && (quote != 0 || bytes[i] != '>'); ++i) {
                const char t = bytes[i];
                if (t == '\n')
                    ++line;
                if (quote != 0) {
                    if (t == quote)
                        quote = 0;
                } else if (t == '"' || t == '\'') {
                    quote = t;
                } else if (t == '=' && ++attributes > XmlElement::kMaxAttributes) {
                    return tagLine;
                }
            }
        }
    }
    return std::nullopt;
}

// The bytes of the open file. Read, not mapped: a mapped file that another program cuts
// short while it is read would end this one. Throws XmlFileError.
QByteArray fileBytes(QFile& file, const QString& path) {
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw XmlFileError(u"%1: %2"_s.arg(path, file.errorString()));
    return bytes;
}

} // namespace

// Builds elements from a document, one reader and one pool of shared texts per file.
class XmlReader {
public:
    explicit XmlReader(QIODevice& device) : reader_(&device) {}

    QXmlStreamReader& reader() { return reader_; }

    // Reads the element whose start tag the reader stands on, through its end tag. Its
    // children go to eachChild instead when there is one.
    XmlElement read(int depth, const XmlElement::ChildTaker* eachChild = nullptr) {
        XmlElement element;
        readInto(element, depth, eachChild);
        return element;
    }

private:
    // read() into an element, replacing what it held. Children handed to eachChild are
    // read one after another into the same element, which keeps the room its attributes
    // took and the names they had.
    void readInto(XmlElement& element, int depth, const XmlElement::ChildTaker* eachChild) {
        element.text_.clear();
        element.children_.clear();
        share(element.name_, reader_.name());
        if (depth > kMaxDepth) {
            reader_.raiseError(u"elements nested more than %1 deep"_s.arg(kMaxDepth));
            return;
        }
        const QXmlStreamAttributes& attributes = reader_.attributes();
        element.attributes_.resize(std::size_t(attributes.size()));
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            auto& [name, value] = element.attributes_[std::size_t(i)];
            share(name, attributes[i].qualifiedName());
            value = sharedTexts_.text(attributes[i].value());
        }
        XmlElement handed;
        while (reader_.readNext() != QXmlStreamReader::EndElement && !reader_.hasError()) {
            if (!reader_.isStartElement()) {
                if (reader_.isCharacters() && !reader_.isWhitespace())
                    element.text_ += reader_.text();
            } else if (eachChild == nullptr) {
                readInto(element.children_.emplace_back(), depth + 1, nullptr);
            } else {
                readInto(handed, depth + 1, nullptr);
                if (!reader_.hasError())
                    (*eachChild)(handed);
            }
        }
    }

    // The like children of one element mostly repeat the names the one before had in the
    // same place: those are kept without a look-up.
    void share(QString& kept, QStringView read) {
        if (kept != read)
            kept = sharedTexts_.text(read);
    }

    QXmlStreamReader reader_;
    SharedTexts sharedTexts_;
};

XmlElement::XmlElement(QString name, QString text)
    : name_(std::move(name)), text_(std::move(text)) {}

void XmlElement::Clear() {
    name_.clear();
    text_.clear();
    attributes_.clear();
    children_.clear();
}

void XmlElement::SetAttribute(const QString& name, const QString& value) {
    for (auto& [existing, existingValue] : attributes_) {
        if (existing == name) {
            existingValue = value;
            return;
        }
    }
    attributes_.emplace_back(name, value);
}

void XmlElement::ReserveAttributes(int count) {
    attributes_.reserve(std::size_t(std::max(count, 0)));
}

QString XmlElement::GetAttribute(const QString& name) const {
    for (const auto& [existing, value] : attributes_) {
        if (existing == name)
            return value;
    }
    return {};
}

XmlElement& XmlElement::AddChild(const QString& name, const QString& text) {
    return children_.emplace_back(name, text);
}

const XmlElement& XmlElement::Child(int index) const {
    return children_.at(std::size_t(index));
}

qsizetype XmlElement::SaveFile(const QString& path) const {
    return SaveFile(path, 0, {});
}

qsizetype XmlElement::SaveFile(const QString& path, int childCount,
                               const ChildFiller& fillChild) const {
    qsizetype replaced = 0;
    const auto writeDocument = [&](QFileDevice& file) -> std::optional<QString> {
        ChunkedWriter chunks(file);
        QXmlStreamWriter writer(&chunks);
        writer.setAutoFormatting(true);
        writer.writeStartDocument();
        writeOpen(writer, *this, replaced);
        XmlElement child;
        for (int index = 0; index < childCount; ++index) {
            child.Clear();
            fillChild(index, child);
            write(writer, child, replaced);
        }
        writer.writeEndElement();
        writer.writeEndDocument();
        if (!writer.hasError() && chunks.Finish())
            return std::nullopt;
        // The device's own error when it has one; otherwise the writer refused the text.
        return file.error() != QFileDevice::NoError
                   ? file.errorString()
                   : u"the XML writer could not write the document"_s;
    };
    if (const std::optional<QString> failure = savefile::Save(path, writeDocument))
        throw XmlFileError(u"%1: %2"_s.arg(path, *failure));
    return replaced;
}

void XmlElement::LoadFile(const QString& path) {
    LoadFile(path, nullptr);
}

void XmlElement::LoadFile(const QString& path, const ChildTaker& eachChild) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XmlFileError(u"%1: %2"_s.arg(path, file.errorString()));
    const QByteArray bytes = fileBytes(file, path);
    if (const std::optional<qint64> line = lineOfCrowdedTag(bytes))
        throw XmlFileError(
            u"%1, line %2: an element with more than %3 attributes"_s.arg(path).arg(*line).arg(
                kMaxAttributes));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    XmlReader elements(buffer);
    QXmlStreamReader& reader = elements.reader();
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (!reader.isStartElement() && !reader.hasError())
        reader.raiseError(u"no element"_s);
    XmlElement root;
    if (!reader.hasError())
        root = elements.read(1, eachChild ? &eachChild : nullptr);
    // Whatever follows the root element must be well-formed too.
    while (!reader.hasError() && !reader.atEnd())
        reader.readNext();
    if (reader.hasError()) {
        throw XmlFileError(u"%1, line %2, column %3: %4"_s.arg(path)
                               .arg(reader.lineNumber())
                               .arg(reader.columnNumber())
                               .arg(reader.errorString()));
    }
    *this = std::move(root);
}
