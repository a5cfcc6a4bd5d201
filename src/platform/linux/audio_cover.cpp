/*
 * Finds a cover by letting TagLib open the file, then choosing where to look from the concrete
 * file class it made. ID3v2 frames and FLAC or Ogg pictures carry a type, so a front cover wins
 * over an earlier picture; MP4 covers have none, so the first with data wins. Empty pictures are
 * skipped throughout. The tags belong to the opened file, so the chosen bytes are copied out
 * before it closes.
 */
#include "platform/linux/audio_cover.h"

#include <QFile>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <sys/stat.h>

namespace kest {

namespace {

QByteArray toBytes(const TagLib::ByteVector &v)
{
    return QByteArray(v.data(), int(v.size()));
}

std::optional<QByteArray> fromId3v2(TagLib::ID3v2::Tag *tag)
{
    if (!tag)
        return std::nullopt;
    // The list is a copy but its frames still belong to the tag. With an icon first and a front
    // cover second, the icon is only remembered and the front cover returned; without a front
    // cover, the first picture with data is.
    const TagLib::ID3v2::FrameList frames = tag->frameListMap()["APIC"];
    const TagLib::ID3v2::AttachedPictureFrame *chosen = nullptr;
    for (TagLib::ID3v2::Frame *frame : frames) {
        auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (!picture || picture->picture().isEmpty())
            continue;
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            return toBytes(picture->picture());
        if (!chosen)
            chosen = picture;
    }
    if (!chosen)
        return std::nullopt;
    return toBytes(chosen->picture());
}

std::optional<QByteArray> fromPictures(const TagLib::List<TagLib::FLAC::Picture *> &pictures)
{
    const TagLib::FLAC::Picture *chosen = nullptr;
    for (const TagLib::FLAC::Picture *picture : pictures) {
        if (!picture || picture->data().isEmpty())
            continue;
        if (picture->type() == TagLib::FLAC::Picture::FrontCover)
            return toBytes(picture->data());
        if (!chosen)
            chosen = picture;
    }
    if (!chosen)
        return std::nullopt;
    return toBytes(chosen->data());
}

std::optional<QByteArray> fromXiph(TagLib::Ogg::XiphComment *comment)
{
    if (!comment)
        return std::nullopt;
    return fromPictures(comment->pictureList());
}

} // namespace

std::optional<QByteArray> embeddedAudioCover(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // A pipe or device would block the reader.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;

    // The false skips reading the audio properties, since only the tags are needed.
    TagLib::FileRef ref(name.constData(), false);
    TagLib::File *file = ref.file();
    if (!file || !file->isValid())
        return std::nullopt;

    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return fromId3v2(mpeg->ID3v2Tag());
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        // FLAC's own picture blocks come first; an ID3v2 tag is tried only when they give nothing,
        // and a null one yields none.
        if (auto cover = fromPictures(flac->pictureList()))
            return cover;
        return fromId3v2(flac->ID3v2Tag());
    }
    if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        TagLib::MP4::Tag *tag = mp4->tag();
        if (!tag || !tag->contains("covr"))
            return std::nullopt;
        for (const TagLib::MP4::CoverArt &art : tag->item("covr").toCoverArtList()) {
            if (!art.data().isEmpty())
                return toBytes(art.data());
        }
        return std::nullopt;
    }
    if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file))
        return fromXiph(vorbis->tag());
    if (auto *opus = dynamic_cast<TagLib::Ogg::Opus::File *>(file))
        return fromXiph(opus->tag());
    // The tag object exists even when the file stores no tag, so its presence is asked separately.
    if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file))
        return aiff->hasID3v2Tag() ? fromId3v2(aiff->tag()) : std::nullopt;
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return wav->hasID3v2Tag() ? fromId3v2(wav->ID3v2Tag()) : std::nullopt;
    return std::nullopt;
}

} // namespace kest
