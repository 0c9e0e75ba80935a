#include "xmlelement.h"

#include "sharedtexts.h"

#include <algorithm>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::Literals::StringLiterals;

namespace {

void write(QXmlStreamWriter& writer, const XmlElement& element) {
    writer.writeStartElement(element.Name());
    for (const auto& [name, value] : element.Attributes())
        writer.writeAttribute(name, value);
    if (!element.Text().isEmpty())
        writer.writeCharacters(element.Text());
    for (int i = 0; i < element.ChildCount(); ++i)
        write(writer, element.Child(i));
    writer.writeEndElement();
}

// Deeper documents are refused rather than read by ever deeper recursion.
constexpr int kMaxDepth = 256;

} // namespace

// Builds elements from a document, one reader and one pool of shared texts per file.
class XmlReader {
public:
    explicit XmlReader(QIODevice& device) : reader_(&device) {}

    QXmlStreamReader& reader() { return reader_; }

    // Reads the element whose start tag the reader stands on, through its end tag.
    XmlElement read(int depth) {
        XmlElement element(sharedTexts_.text(reader_.name()));
        if (depth > kMaxDepth) {
            reader_.raiseError(u"elements nested more than %1 deep"_s.arg(kMaxDepth));
            return element;
        }
        const QXmlStreamAttributes attributes = reader_.attributes();
        element.attributes_.reserve(std::size_t(attributes.size()));
        for (const QXmlStreamAttribute& attribute : attributes)
            element.attributes_.emplace_back(sharedTexts_.text(attribute.qualifiedName()),
                                             sharedTexts_.text(attribute.value()));
        QString text;
        while (reader_.readNext() != QXmlStreamReader::EndElement && !reader_.hasError()) {
            if (reader_.isStartElement())
                element.children_.push_back(read(depth + 1));
            else if (reader_.isCharacters() && !reader_.isWhitespace())
                text += reader_.text();
        }
        element.SetText(text);
        return element;
    }

private:
    QXmlStreamReader reader_;
    SharedTexts sharedTexts_;
};

XmlElement::XmlElement(QString name, QString text)
    : name_(std::move(name)), text_(std::move(text)) {}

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

void XmlElement::SaveFile(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw XmlFileError(u"%1: %2"_s.arg(path, file.errorString()));
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    write(writer, *this);
    writer.writeEndDocument();
    if (writer.hasError() || !file.commit())
        throw XmlFileError(u"%1: %2"_s.arg(path, file.errorString()));
}

void XmlElement::LoadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XmlFileError(u"%1: %2"_s.arg(path, file.errorString()));
    XmlReader elements(file);
    QXmlStreamReader& reader = elements.reader();
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (!reader.isStartElement() && !reader.hasError())
        reader.raiseError(u"no element"_s);
    XmlElement root;
    if (!reader.hasError())
        root = elements.read(1);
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
