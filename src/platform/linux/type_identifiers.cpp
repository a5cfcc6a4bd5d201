/*
 * Maps a file extension to a uniform type identifier. A fixed table is asked first, and the three
 * class flags count only when it has no entry, with public.data as the last resort. Every input
 * thus gets a non-empty identifier, an empty extension included. The only state is the table,
 * built at the first call and only read afterwards.
 */
#include "platform/linux/type_identifiers.h"

#include <QHash>

namespace kest {

// SharedMimeFileTypes::typeOf() derives the flags from the MIME type and passes isVideo as
// audiovisual but not audio, so from there audio and video are never both set.
QString typeIdentifierForExtension(const QString &extension, bool isAudio, bool isVideo, bool isImage)
{
    // Keys must be lower case and without the dot, since the lookup lowers the extension and
    // nothing strips a dot. Several spellings may share one identifier, as jpg and jpeg do. C++
    // initialises a function-local static once even when first calls run at the same time.
    static const QHash<QString, QString> table = {
        // audio
        {QStringLiteral("mp3"), QStringLiteral("public.mp3")},
        {QStringLiteral("m4a"), QStringLiteral("com.apple.m4a-audio")},
        {QStringLiteral("m4p"), QStringLiteral("com.apple.protected-mpeg-4-audio")},
        {QStringLiteral("aac"), QStringLiteral("public.aac-audio")},
        {QStringLiteral("wav"), QStringLiteral("com.microsoft.waveform-audio")},
        {QStringLiteral("wave"), QStringLiteral("com.microsoft.waveform-audio")},
        {QStringLiteral("aif"), QStringLiteral("public.aiff-audio")},
        {QStringLiteral("aiff"), QStringLiteral("public.aiff-audio")},
        {QStringLiteral("aifc"), QStringLiteral("public.aifc-audio")},
        {QStringLiteral("caf"), QStringLiteral("com.apple.coreaudio-format")},
        {QStringLiteral("flac"), QStringLiteral("org.xiph.flac")},
        {QStringLiteral("ogg"), QStringLiteral("org.xiph.ogg-audio")},
        {QStringLiteral("oga"), QStringLiteral("org.xiph.ogg-audio")},
        {QStringLiteral("opus"), QStringLiteral("org.xiph.opus")},
        {QStringLiteral("mid"), QStringLiteral("public.midi-audio")},
        {QStringLiteral("midi"), QStringLiteral("public.midi-audio")},
        {QStringLiteral("amr"), QStringLiteral("org.3gpp.adaptive-multi-rate-audio")},
        {QStringLiteral("ac3"), QStringLiteral("public.ac3-audio")},
        {QStringLiteral("au"), QStringLiteral("public.ulaw-audio")},
        {QStringLiteral("snd"), QStringLiteral("public.ulaw-audio")},
        {QStringLiteral("wma"), QStringLiteral("com.microsoft.windows-media-wma")},
        // video
        {QStringLiteral("mp4"), QStringLiteral("public.mpeg-4")},
        {QStringLiteral("mpg4"), QStringLiteral("public.mpeg-4")},
        {QStringLiteral("m4v"), QStringLiteral("com.apple.m4v-video")},
        {QStringLiteral("mov"), QStringLiteral("com.apple.quicktime-movie")},
        {QStringLiteral("qt"), QStringLiteral("com.apple.quicktime-movie")},
        {QStringLiteral("3gp"), QStringLiteral("public.3gpp")},
        {QStringLiteral("3gpp"), QStringLiteral("public.3gpp")},
        {QStringLiteral("3g2"), QStringLiteral("public.3gpp2")},
        {QStringLiteral("mpg"), QStringLiteral("public.mpeg")},
        {QStringLiteral("mpeg"), QStringLiteral("public.mpeg")},
        {QStringLiteral("ts"), QStringLiteral("public.mpeg-2-transport-stream")},
        {QStringLiteral("mkv"), QStringLiteral("org.matroska.mkv")},
        {QStringLiteral("webm"), QStringLiteral("org.webmproject.webm")},
        {QStringLiteral("avi"), QStringLiteral("public.avi")},
        {QStringLiteral("wmv"), QStringLiteral("com.microsoft.windows-media-wmv")},
        {QStringLiteral("flv"), QStringLiteral("com.adobe.flash.video")},
        // pictures
        {QStringLiteral("jpg"), QStringLiteral("public.jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("public.jpeg")},
        {QStringLiteral("heic"), QStringLiteral("public.heic")},
        {QStringLiteral("heif"), QStringLiteral("public.heif")},
        {QStringLiteral("png"), QStringLiteral("public.png")},
        {QStringLiteral("gif"), QStringLiteral("com.compuserve.gif")},
        {QStringLiteral("webp"), QStringLiteral("org.webmproject.webp")},
        {QStringLiteral("tif"), QStringLiteral("public.tiff")},
        {QStringLiteral("tiff"), QStringLiteral("public.tiff")},
        {QStringLiteral("bmp"), QStringLiteral("com.microsoft.bmp")},
    };
    // An entry wins over the flags: "MP3" is lowered to "mp3" and gives public.mp3 even with all
    // three flags false.
    const auto found = table.constFind(extension.toLower());
    if (found != table.cend())
        return *found;
    // The order matters when several flags are set: audio and image together give public.audio. An
    // extension "xyz" with only isImage set passes the first two tests and gives public.image.
    if (isAudio)
        return QStringLiteral("public.audio");
    if (isVideo)
        return QStringLiteral("public.movie");
    if (isImage)
        return QStringLiteral("public.image");
    // Reached when the extension has no entry and no flag is set.
    return QStringLiteral("public.data");
}

} // namespace kest
