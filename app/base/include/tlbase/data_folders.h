// The user's data folders. Each function creates what is missing on its path; a folder that cannot
// be created is not reported (the path is still returned).
#pragma once

#include <QString>
#include <QStringList>

// The platform folder of a kind: 0 common application data, 1 the user's application data,
// 2 documents. '/' separators.
QString specialFolderPath(int kind);
// Walks from base into each named sub-folder in turn, creating every missing one, and returns the
// absolute path reached. A folder that cannot be created or entered is skipped: the walk stays
// where it is and tries the next name there.
QString makeDirectoryPath(const QString& base, const QStringList& names);

// The user's application data folder: <application data>/Orvane/Tellur Kinode Pro.
QString appDataDirectory();
// <documents>/Orvane/Tellur Kinode Pro.
QString documentsDirectory();
// The body-size sets: the application data folder's "Bodies".
QString bodiesDirectory();
// The device parameters: the application data folder's "DevParams".
QString devParamsDirectory();
// The sample recordings and the default work directory: the documents folder's "Motion Files".
QString motionFilesDirectory();
