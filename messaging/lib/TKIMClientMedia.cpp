// TKIMClient: image messages through the cloud storage, and media downloads.
#include "messaging/lib/TKIMClient.h"
#include "messaging/lib/TKIMListeners.h"
#include "messaging/lib/TKUtilities.h"
#include "messaging/lib/detail/TKIMState.h"
#include "platform/AppHome.h"
#include "protocol-stack/tksdk/FileCommands.h"
#include "protocol-stack/tksdk/TkEntries.h"
#include "protocol-stack/tksdk/TokaloClient.h"

namespace {
// The full image is kept under Documents/<user>/TKImageCache/Image_<id>.
constexpr double kUploadSide = 960;
// Target box and quality handed to the image compression before upload; the full-size JPEG kept in
// the cache is written at quality 1.0 instead.
constexpr double kUploadQuality = 0.85;
// File type passed to SendFileWithUrl for every upload made here.
constexpr int kImageFileType = 1;
}  // namespace

// Saves the message row first, because its id names the cached file, then writes the original
// image there, re-saves the content so the row points at that local copy, and uploads a compressed
// version. TKUploadFileListener finishes the job: on success it puts the returned URL into the
// content and sends the message, and on failure it marks the row failed.
std::shared_ptr<TKMessage> TKIMClient::uploadMediaFile(const std::string& targetId, uint64_t conversationType,
                                                       std::shared_ptr<TKImageMessage> content,
                                                       std::shared_ptr<TKSendMessageDelegate> delegate,
                                                       TKObject userInfo) {
    auto m = TKMessage::initWithType(conversationType, targetId, TKMessageDirectionSend, 0, content);
    std::string userId = tkdetail::currentUserId();
    m->senderUserId = userId;
    m->sentStatus = TKSentStatusSending;
    tkdetail::EncodedContent encoded = tkdetail::encodeContent(*content);
    m->objectName = encoded.objectName.value_or("");
    int32_t category = static_cast<int32_t>(conversationType);
    int64_t id = SaveMessage(targetId.c_str(), category, encoded.objectName ? encoded.objectName->c_str() : nullptr,
                             userId.c_str(), encoded.json ? encoded.json->c_str() : nullptr,
                             encoded.pushText ? encoded.pushText->c_str() : nullptr);
    m->messageId = id;
    if (content->originalImage) {
        std::string path = TKUtilities::applicationDocumentsDirectory() + "/" + SafePathComponent(userId) +
                           "/TKImageCache/Image_" + std::to_string(id);
        // If the write fails, imageUrl keeps its old value and the row keeps the content saved
        // above.
        if (platform::fs_util::writeFileAtomically(path, content->originalImage->jpegData(1.0))) {
            content->imageUrl = path;
        }
    }
    tkdetail::EncodedContent local = tkdetail::encodeContent(*content);
    if (local.json) UpdateContent(id, local.json->c_str());
    auto listener =
        std::make_unique<TKUploadFileListener>(std::move(delegate), m, std::move(userInfo), conversationType);
    // A failed compression leaves data empty, and the upload below is then given a null pointer
    // and size 0.
    std::optional<std::string> data = TKUtilities::compressedImageAndScalingSize_targetSize_percent(
        content->originalImage, platform::Size{kUploadSide, kUploadSide}, kUploadQuality);
    // Through the listener, a missing core marks the stored row failed and reports kNoClient to
    // the delegate; the message is still returned to the caller.
    if (!TokaloClient::Instance()) {
        // Nobody would ever answer the adapter.
        listener->OnComplete(tk_code::kNoClient, "");
        return m;
    }
    SendFileWithUrl(targetId.c_str(), category, kImageFileType, data ? data->data() : nullptr,
                    data ? static_cast<int64_t>(data->size()) : 0, std::move(listener));
    return m;
}

// An empty targetId reaches the core as a null pointer and a missing URL as an empty string;
// progress and the final path or error come back through TKDownFileListener.
void TKIMClient::downloadMedia(uint64_t conversationType, const std::string& targetId, int32_t mediaType,
                               const std::optional<std::string>& imageUrl,
                               std::shared_ptr<TKDownloadMediaDelegate> delegate, TKObject object) {
    auto listener = std::make_unique<TKDownFileListener>(std::move(delegate), std::move(object), mediaType);
    if (!TokaloClient::Instance()) {
        listener->OnComplete(tk_code::kNoClient, "");
        return;
    }
    DownFileWithUrl(targetId.empty() ? nullptr : targetId.c_str(), static_cast<int32_t>(conversationType), mediaType,
                    imageUrl ? imageUrl->c_str() : "", std::move(listener));
}
