// The shared word tables of the cast, the food test and the draw of a food to order or buy.
#include "game/character/vocabulary.h"

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"

namespace game {
namespace vocabulary {

// The index is the food number, so the order is fixed: foodsChina runs parallel, medicineFood
// points at entry 13 and the random draw covers the front of the table. The spellings, "Hambuger"
// included, must equal the object names letter for letter. The header's extern declaration gives
// these const tables linkage beyond this file.
const std::array<std::string_view, 16> foods = {
    "Cola", "water_bottle", "Cake", "Donuts", "Hambuger", "HamEgg", "IceCream", "Milk",  // 0
    "Waffle", "conserv", "fish", "Cauldron", "Pumpkin", "medicine", "Tuna", "Shark",     // 8
};

const std::array<std::string_view, 16> foodsChina = {
    "可乐", "水瓶", "蛋糕", "甜甜圈", "汉堡", "火腿煎蛋", "冰淇淋", "牛奶",        // 0
    "华夫饼", "罐头食品", "鱼", "炖锅菜", "南瓜", "药品", "金枪鱼", "鲨鱼",       // 8
};

// Shorter than foods: it ends at Waffle (8), so a food number from 9 up must not index it.
const std::array<int, 9> foodsValue = {50, 30, 50, 50, 30, 30, 30, 20, 20};

// Item number minus 100 is the index: 手枪 at entry 8 is item 108.
const std::array<std::string_view, 26> weaponsChina = {
    "剑", "椅子", "刀", "斧头", "球棒", "战术刀", "武士刀", "战斗步枪",             // 100
    "手枪", "扫帚", "石头", "猫咪01", "猫咪02", "保龄球", "打火机", "地雷",         // 108
    "大型地雷", "定时炸弹", "大型定时炸弹", "火箭发射器", "垃圾桶", "注射器",       // 116
    "防毒面具", "盾牌", "手推车", "笔记本电脑",                                     // 122
};

const std::array<std::string_view, 4> rank = {"究極の恋人", "最愛の恋人", "恋人", "気になる相手"};
const std::array<std::string_view, 8> rank2 = {"大親友", "親友", "友だち", "知り合い",
                                               "苦手",   "嫌い", "かなり嫌い", "天敵"};

// Entry for entry, good, b_good and goodE say the same thing, so one index fits all three; an
// insertion must go into each at the same place.
const std::array<std::string_view, 5> good = {"またまたあ", "ほんとにい？", "うれしい",
                                              "もっと言って", "ありがとう"};
const std::array<std::string_view, 5> b_good = {"またまた", "ほんとに？", "うれしいな",
                                                "もっと言ってよ", "ありがとう"};
// Entry 1 is one line with a break inside it, not two entries.
const std::array<std::string_view, 5> goodE = {"没这回事。", "真的吗？\n 多谢。", "我很开心。",
                                               "再多说些吧。", "谢谢你。"};

const std::array<std::string_view, 6> bad = {"ひどい", "まじで言ってる？", "なにそれ？",
                                             "うざ",   "きも",             "いいかげんにして"};
const std::array<std::string_view, 6> b_bad = {"ひでえ", "まじで言ってる？", "なにそれ？",
                                               "うざ",   "きも",             "いいかげんにしろ"};
const std::array<std::string_view, 6> badE = {"糟透了。",     "你是认真的吗？", "那是什么呀？",
                                              "令人厌烦的。", "令人厌恶的。",   "够了。"};

const std::array<std::string_view, 10> good2 = {
    "かわいいね", "かわいい髪型ね", "やせた？", "君かわいいね", "美人",
    "素敵ね",     "きれい",         "好き",     "・・・好き",   "頭良いね",
};
const std::array<std::string_view, 10> b_good2 = {
    "かわいいね", "かわいい髪型だね", "やせた？",     "君かわいいね", "美人",
    "素敵だね",   "きれいだよ",       "好きだよ",     "・・・好きだ", "頭良いね",
};
const std::array<std::string_view, 10> good2E = {
    "你看起来很可爱。", "你有一个很可爱的发型。", "你看起来瘦了些。", "你太可爱了。",
    "你看起来很漂亮。", "你很可爱。",             "你今天看起来很漂亮。", "我喜欢你。",
    "…… 我爱你。",      "你很聪明。",
};

// The declared size is not a check on the rows: one entry too few still compiles and leaves an
// empty line at the end, one too many does not compile.
const std::array<std::string_view, 12> bad2 = {
    "ブス", "きもい",           "ださ",   "大飯ぐらい", "あっち行ってよ", "うざ",
    "寝ぐせついてるよ", "きらい", "バカ", "あほ",       "ばーか",         "ださだだじゃん",
};
const std::array<std::string_view, 12> b_bad2 = {
    "ブス", "きもい",           "ださ",     "大飯ぐらい", "あっち行けよ", "うざ",
    "寝ぐせついてるぜ", "きらいだ", "バカ", "あほ",       "ばーか",       "ださだだじゃん",
};
const std::array<std::string_view, 12> bad2E = {
    "你很丑。",   "令人厌恶。", "这不合理。", "你变胖了。",     "走开。",     "真烦人。",
    "你的头发乱糟糟的。", "我讨厌你。", "你是个笨蛋。", "你很愚蠢。", "你是个白痴。", "不讲道理。",
};

// Entry i of teach and of teachJ state the same fact; the breaks inside the strings are part of
// the displayed text.
const std::array<std::string_view, 6> teach = {
    "E=mc² \n（质能方程式）",
    "F=ma（牛顿第二运动定律表达式，\n力等于质量乘以加速度）",
    "f' = 3x² + x \n（函数求导表达式，f 的导数等于 3x² + x）",
    "营养在小肠内被吸收。",
    "抗生素对病毒不起作用。",
    "爱迪生于 1847 年出生。",
};
const std::array<std::string_view, 6> teachJ = {
    "E=mc^2",
    "F=ma",
    "f'=3x^2+x",
    "栄養は小腸で\n吸収される",
    "抗生物質は\nウイルスには\n効かない",
    "エジソンは\n1847年に\n生まれた",
};

// The empty first entry lets clubNo serve as the index without an offset: 2 gives 水泳部. Indexing
// with [] is unchecked, so a number of 5 or more has to be ruled out first.
const std::array<std::string_view, 5> clubNameJ = {"", "テニス部", "水泳部", "ゲーム部", "空手部"};
const std::array<std::string_view, 5> clubNameE = {"", "网球俱乐部", "游泳俱乐部", "游戏俱乐部",
                                                   "空手道俱乐部"};

}  // namespace vocabulary

// Compares the object's whole name with the table, case included, and passes over the medicine
// entry: "Tuna" matches at 14 and gives true, "medicine" gives false although it is in the table.
// Null is not food.
bool Character::isFoods(const eng::SceneObject* ob) {
  if (!ob) return false;
  for (size_t i = 0; i < foods.size(); ++i)
    if (static_cast<int>(i) != vocabulary::medicineFood && ob->name() == foods[i]) return true;
  return false;
}

// The upper bound is a count and is itself excluded, so the result is 0 to 10, Cola to fish, and
// can index foods directly; medicine at 13 is out of reach.
int Character::randomFoodNo() { return eng::random().range(0, vocabulary::foodChoiceCount); }

}  // namespace game
