// The program's data folders. Each function creates what is missing on its path; a folder that
// cannot be created is not reported (the path is still returned). The named folders use the
// application and organisation names, so they are valid once the application object has set them.
#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The platform folder of a kind: 0 common application data (the last of the generic data
// locations, /usr/share unless XDG_DATA_DIRS says otherwise), 1 the user's application data,
// 2 documents. '/' separators.
QString specialFolderPath(int kind);
// Walks from base into each named sub-folder in turn, creating every missing one, and returns the
// absolute path reached. A folder that cannot be created or entered is skipped: the walk stays
// where it is and tries the next name there.
QString makeDirectoryPath(const QString& base, const QStringList& names);

// The machine-wide folder of the installed samples: <common application data>/Orvane/Tellur
// Kinode Pro, with the installed body sizes ("Bodies") and sample recordings ("motionfiles").
QString commonAppDataDirectory();
QString commonBodiesDirectory();
QString commonMotionFilesDirectory();
// The user's application data folder: <application data>/Orvane/Tellur Kinode Pro.
QString appDataDirectory();
// <documents>/Orvane/Tellur Kinode Pro.
QString documentsDirectory();
// The body-size sets: the application data folder's "Bodies".
QString bodiesDirectory();
// The device parameters: the application data folder's "DevParams".
QString devParamsDirectory();
// The solving library's data: the application data folder's "CoreSolver".
QString coreSolverDataDirectory();
// The sample recordings and the default work directory: the documents folder's "Motion Files".
QString motionFilesDirectory();

// Copies the files and folders of source into target (created when missing; nothing is copied
// when it cannot be). A file of the same name in target is replaced only with overwrite, and only
// once the new copy is complete: a copy that fails leaves the file that was there. Links to folders
// are not followed. Nothing is reported.
void copyDirectory(const QString& source, const QString& target, bool overwrite);

// The program version whose samples the user's folders hold ("Version/KinodePro"; empty before the
// first start).
QString readStoredVersion(const QSettings& settings);
void writeStoredVersion(QSettings& settings, const QString& version);
