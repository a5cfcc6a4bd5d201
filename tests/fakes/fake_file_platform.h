/*
 * In-memory platform services for volumes, folders, tags, icons, file types, images and
 * thumbnails, answering from fields the test fills in or from a fixed table. The volume list, the
 * icon requests and the thumbnail state sit behind mutexes, because a worker thread may ask while
 * the test changes or counts them. The remaining fields have no lock, so they need to be set
 * before another thread starts calling.
 */
#pragma once

#include "platform/file_icons.h"
#include "platform/file_tags.h"
#include "platform/file_types.h"
#include "platform/image_decoder.h"
#include "platform/mounted_volumes.h"
#include "platform/thumbnail_generator.h"
#include "platform/user_folders.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <memory>

namespace kest {

// The list starts empty but readable; setVolumes(std::nullopt) is what makes a listing fail.
class FakeMountedVolumes final : public MountedVolumes {
public:
    std::optional<QString> startupVolumeName() override { return startupName; }
    std::optional<QList<MountedVolume>> mountedVolumes() override
    {
        // Sleeps before taking the lock, so setVolumes() is not blocked meanwhile and the answer
        // is the list as it stands after the delay.
        if (delayMs > 0)
            QThread::msleep(delayMs);
        QMutexLocker lock(&mutex);
        return volumes;
    }
    void setVolumes(std::optional<QList<MountedVolume>> v)
    {
        QMutexLocker lock(&mutex);
        volumes = std::move(v);
    }

    std::optional<QString> startupName;
    QMutex mutex;
    std::optional<QList<MountedVolume>> volumes = QList<MountedVolume>{};
    // A slow listing, to catch a rebuild still running.
    int delayMs = 0;
};

class FakeUserFolders final : public UserFolders {
public:
    std::optional<QString> desktop() override { return desktopFolder; }
    std::optional<QString> standard(Standard which) override
    {
        const auto found = folders.constFind(which);
        // A folder the test did not set gives nullopt, which stays distinct from one set to an
        // empty path.
        if (found == folders.cend())
            return std::nullopt;
        return *found;
    }

    std::optional<QString> desktopFolder;
    QMap<Standard, QString> folders;
};

// Tags by path; a path not listed has none, a path in `unreadable` cannot be read.
class FakeFileTags final : public FileTags {
public:
    std::optional<QStringList> tagNames(const QString &path) override
    {
        // Checked first, so a path that is in both `unreadable` and `tags` counts as unreadable.
        if (unreadable.contains(path))
            return std::nullopt;
        return tags.value(path);
    }

    QHash<QString, QStringList> tags;
    QStringList unreadable;
};

// Plain icons: light grey for folders and volumes, dark grey for files.
class FakeFileIcons final : public FileIcons {
public:
    QImage iconFor(const QString &path, const QString &kind) override
    {
        QMutexLocker lock(&mutex);
        // Noted before `missing` is looked at, so requests that get no icon are recorded too.
        asked.append({path, kind});
        if (missing)
            return {};
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(kind == QLatin1String("file") ? QColor(60, 60, 60) : QColor(230, 230, 230));
        return icon;
    }

    QMutex mutex;
    QList<std::pair<QString, QString>> asked;
    bool missing = false;
};

// Types by extension from a small table.
class FakeFileTypes final : public FileTypes {
public:
    FileType typeOf(const QString &path) override
    {
        // The text after the last dot, in lower case: "/a/Song.MP3" gives "mp3". Without a dot
        // lastIndexOf() is -1, so the whole path is compared and normally matches no row.
        const QString ext = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
        FileType t;
        t.identifier = QStringLiteral("public.data");
        // The flags are filled by position, so the rows depend on the order of FileType's fields.
        // An extension outside the table keeps public.data and the default flags.
        if (ext == QLatin1String("mp3"))
            t = {QStringLiteral("public.mp3"), true, true, false, false, false};
        else if (ext == QLatin1String("mp4"))
            t = {QStringLiteral("public.mpeg-4"), false, true, true, false, false};
        else if (ext == QLatin1String("mkv"))
            t = {QStringLiteral("org.matroska.mkv"), false, true, false, false, false};
        else if (ext == QLatin1String("jpg"))
            t = {QStringLiteral("public.jpeg"), false, false, false, true, true};
        else if (ext == QLatin1String("bmp"))
            t = {QStringLiteral("com.microsoft.bmp"), false, false, false, true, false};
        return t;
    }
};

// Decodes nothing unless told: `images` by path.
class FakeImageDecoder final : public ImageDecoder {
public:
    QImage decode(const QString &path, int maxPixelSize) override
    {
        const QImage image = images.value(path);
        // Only shrinks: with a limit of 100, a 400x200 image becomes 100x50, while an 80x40 one
        // comes back unchanged. An unknown path gives a null image.
        if (image.isNull() || qMax(image.width(), image.height()) <= maxPixelSize)
            return image;
        return image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
    }

    QHash<QString, QImage> images;
};

// Renders `images` by path and notes every request. While held, each render waits until
// the test lets it go, as a slow thumbnailer does.
class FakeThumbnailGenerator final : public ThumbnailGenerator {
public:
    QImage thumbnail(const QString &path, const QSize &maxPixels) override
    {
        QMutexLocker lock(&mutex);
        // Recorded before the wait, so a test can see through requestCount() that a render has
        // begun while it is still held.
        requests.append({path, maxPixels});
        // wait() gives up the mutex while it sleeps, which lets release() and further requests in.
        // The loop looks at `held` again after each wake, so a hold() that comes in first keeps
        // the render waiting.
        while (held)
            letGo.wait(&mutex);
        // Looked up after the wait, so an image put in during the hold is the one returned.
        return images.value(path);
    }

    void hold()
    {
        QMutexLocker lock(&mutex);
        held = true;
    }
    // Lets every waiting render go at once, and later ones pass straight through until the next
    // hold().
    void release()
    {
        QMutexLocker lock(&mutex);
        held = false;
        letGo.wakeAll();
    }
    qsizetype requestCount()
    {
        QMutexLocker lock(&mutex);
        return requests.size();
    }

    QMutex mutex;
    QWaitCondition letGo;
    bool held = false;
    QHash<QString, QImage> images;
    QList<std::pair<QString, QSize>> requests;
};

} // namespace kest
