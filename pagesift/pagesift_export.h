/*
 * Exports symbols when PAGESIFT_LIBRARY is defined and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(PAGESIFT_LIBRARY)
#define PAGESIFT_EXPORT Q_DECL_EXPORT
#else
#define PAGESIFT_EXPORT Q_DECL_IMPORT
#endif
