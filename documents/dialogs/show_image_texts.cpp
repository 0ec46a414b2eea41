/*
 * Holds the merge dialog's operator texts in one static table and builds the kept-images message
 * from it. Each entry follows ShowImageTexts' field order and gives three languages, except the
 * two menu texts.
 */
#include "documents/dialogs/show_image_texts.h"

#include "core/path_utils.h"

namespace orbisk {

const ShowImageTexts& MergeDialogTexts() {
    // constexpr and static: the table is built once, and the returned reference stays valid for
    // the whole program.
    static constexpr ShowImageTexts kTexts{
        {"图像合并", "圖像合併", "Image combination"},
        {"打印", "列印", "Print"},
        {"左右合并", "左右合併", "Horizontal"},
        {"上下合并", "上下合併", "Vertical"},
        {"需要2张图片才能合并", "需要2張圖片才能合併", "You need 2 pictures for combination"},
        {"交换位置", "交換順序", "Swap"},
        {"取消", "取消", "Cancel"},
        {"确定", "確認", "OK"},
        {"未合并，已保存：", "未合併，已儲存：", "Saved, not merged:"},
        {"合并的图像已保存，但磁盘未确认它已安全写入（断电或移除磁盘可能使其丢失）：",
         "合併的圖像已儲存，但磁碟未確認它已安全寫入（斷電或移除磁碟可能使其遺失）：",
         "The merged image was saved, but the disk did not confirm that it is safely stored (a "
         "power loss or removing the disk now may lose it):"},
        "删除文件",
        "浏览文件",
    };
    return kTexts;
}

QString KeptImagesText(const QStringList& images, int language) {
    // For two images the result is three lines: the kept-images text, then one path per line.
    return MergeDialogTexts().keptImages.In(language) + '\n' + ShownPaths(images);
}

}  // namespace orbisk
