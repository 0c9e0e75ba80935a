#include "fakesystemctl.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

FakeSystemctl::FakeSystemctl(const QString& state, const QString& failing) {
    QFile script(Program());
    if (!script.open(QIODevice::WriteOnly))
        return;
    script.write(uR"(#!/bin/sh
printf '%s\n' "$*" >> '%1/calls'
if [ "$2" = is-system-running ]; then
    echo '%2'
    [ '%2' = running ]
    exit
fi
if [ "$2" = '%3' ]; then
    echo "Failed to $2 unit: Access denied" >&2
    exit 1
fi
)"_s.arg(Folder(), state, failing)
                     .toUtf8());
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

QStringList FakeSystemctl::Calls() const {
    QFile log(folder_.filePath(u"calls"_s));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
