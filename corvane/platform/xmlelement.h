#pragma once

#include <functional>
#include <QString>
#include <stdexcept>
#include <utility>
#include <vector>

// A file could not be written or read as XML; what() says why (in the user's terms:
// the file, the line and column, the fault).
class XmlFileError : public std::runtime_error {
public:
    explicit XmlFileError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}
    const QString& Description() const { return description_; }

private:
    QString description_;
};

// One XML element with its attributes (in the order they were set), its text and its
// child elements; the root of a tree is saved to and loaded from a file whole.
class XmlElement {
public:
    // The most attributes an element of a loaded file may have.
    static constexpr int kMaxAttributes = 64;

    explicit XmlElement(QString name = {}, QString text = {});

    // No name, text, attributes or children; the room they took is kept for the next.
    void Clear();

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    const QString& Text() const { return text_; }
    void SetText(const QString& text) { text_ = text; }

    // Sets the attribute, in its first place when it is there already.
    void SetAttribute(const QString& name, const QString& value);
    // Makes room for this many attributes at once, rather than growing one doubling at a
    // time (many elements with many attributes are built faster so).
    void ReserveAttributes(int count);
    // The attribute's text; empty when the element has no such attribute.
    QString GetAttribute(const QString& name) const;
    const std::vector<std::pair<QString, QString>>& Attributes() const { return attributes_; }

    // Appends a child element and returns it, for its attributes to be set (the reference
    // stays valid until the next child is added to this element).
    XmlElement& AddChild(const QString& name, const QString& text);
    int ChildCount() const { return int(children_.size()); }
    // The child at a 0-based index in document order; throws std::out_of_range.
    const XmlElement& Child(int index) const;

    // Writes the tree as a UTF-8 XML document. The file is replaced whole or not at
    // all: on failure the old file stays as it was. Throws XmlFileError. A character that
    // XML cannot carry (a control character other than tab and line ends, U+FFFE, U+FFFF,
    // a lone surrogate) is written as U+FFFD; returns how many were.
    qsizetype SaveFile(const QString& path) const;
    // The same for a root with many like children that are never all built at once: this
    // element (its own children too) and then childCount children, each filled by
    // fillChild into one element that is cleared before each.
    using ChildFiller = std::function<void(int index, XmlElement& child)>;
    qsizetype SaveFile(const QString& path, int childCount, const ChildFiller& fillChild) const;
    // Replaces this tree by the document in the file; on failure (missing or unreadable
    // file, not well-formed XML, an element with more than kMaxAttributes attributes)
    // throws XmlFileError and leaves the tree as it was.
    void LoadFile(const QString& path);
    // The same, but each child of the root is handed to eachChild as soon as it is read
    // and not kept: a document with many children is never whole in memory. Children
    // handed over before a fault are not taken back.
    using ChildTaker = std::function<void(const XmlElement& child)>;
    void LoadFile(const QString& path, const ChildTaker& eachChild);

private:
    friend class XmlReader;

    QString name_;
    QString text_;
    std::vector<std::pair<QString, QString>> attributes_;
    std::vector<XmlElement> children_; // kept in place: no allocation per child
};
