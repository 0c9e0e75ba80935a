#pragma once

#include "corvane/outreach/messagetemplate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The template folder emptied, for a test that starts without templates.
inline void EmptyTemplateFolder() {
    QDir(TemplateFolder()).removeRecursively();
    QDir().mkpath(TemplateFolder());
}

// Writes bytes to path (its folder made as needed) and returns the path.
inline QString WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
