// Contents of the world tables. The name tables and the pair tables are indexed by the saved
// name indices and by character number, so entries never move.
#include "game/core/world_tables.h"

#include <algorithm>

namespace game::tables {
namespace {

// Builds a shorter table from the leading rows of a longer one, so that a hint's wording is
// written once and the hint keeps its index in both. The caller names only N, and M follows from
// the argument: firstRows<35>(help) gives N = 35 and M = 81, and the result holds rows 0 to 34.
// Only pointers are copied. They stay valid because the tables passed in hold string literals,
// which live as long as the program; a table of pointers to temporary text would leave the result
// dangling.
template <size_t N, size_t M>
std::array<const char*, N> firstRows(const std::array<const char*, M>& table) {
  // Stops a selection larger than its source at compile time. firstRows<61>(helpE) would be
  // refused because helpE has 60 rows. Without this check the copy below would read past the end
  // of the source table while the program runs.
  static_assert(N <= M);
  // The braces set every entry to null first, so no pointer is ever indeterminate. The copy then
  // overwrites all N of them, so no null remains unless the source row itself is null.
  std::array<const char*, N> out{};
  // Takes rows 0 to N - 1 in order, without gaps. This is what keeps the numbering shared: hint 30
  // of the source is hint 30 of the result. Leaving a row out or sorting here would make the same
  // hint number show different texts in different tables.
  std::copy_n(table.begin(), N, out.begin());
  return out;
}

}  // namespace

// Item numbers start at 100 here, so the index is the number minus 100: item 119 is entry 19,
// "RocketLauncher", and item 130 is entry 30, the last one. A number below 100 must not reach this
// table, since the subtraction would give a negative index. The array size is fixed at 31: with
// one name too few the code still compiles and the last entry becomes a null pointer, so the size
// and the list must be changed together.
const std::array<const char*, 31> weapons22 = {
    "Sword", "chair", "Knife", "Axe", "Bat", "tacticKnife", "katana", "BattleRifle",  // 100
    "Pistol", "Broom", "Rock", "Neko01", "Neko02", "lowball", "Lighter", "Mine",       // 108
    "BigMine", "TimeBomb", "BigTimeBomb", "RocketLauncher", "trashbox", "syringe",     // 116
    "FaceMask", "shield", "cart", "notepc",                                            // 122
    // Items 126 to 130 have object names only: no display name, so no name search finds them.
    "SMG", "AssaultRifle", "Shotgun", "Revolver", "flamegun",                          // 126
};

// Chinese names for the same items at the same offset of 100: item 125 is entry 25 in both tables,
// "notepc" there and "笔记本电脑" here. This table ends at item 125 while weapons22 runs on to 130, so
// an index that is valid there can be past the end here. Item 126 would be entry 26 of a table
// whose last index is 25, so check against this table's own size. A display name added for item
// 126 has to be entry 26, directly after the last one.
const std::array<const char*, 26> weapons = {
    "剑", "椅子", "刀", "斧头", "球棒", "战术刀", "武士刀", "战斗步枪",              // 100
    "手枪", "扫帚", "石头", "猫咪 01", "猫咪 02", "矮脚酒杯", "打火机", "地雷",       // 108
    "大型地雷", "定时炸弹", "大型定时炸弹", "火箭发射器", "垃圾桶", "注射器",        // 116
    "面罩", "盾牌", "手推车", "笔记本电脑",                                          // 122
};

// Food numbers start at 0, so the number is the index without any subtraction: food 3 is "甜甜圈" and
// the last one, 14, is "袋子(包)". The range 0 to 14 does not meet the weapon range 100 to 130, so a
// single item number can tell the two kinds apart. That holds as long as this table stays below
// 100 entries.
const std::array<const char*, 15> foods = {
    "可乐", "水瓶", "蛋糕", "甜甜圈", "汉堡", "火腿煎蛋", "冰淇淋", "牛奶",  // 0
    "华夫饼", "罐头", "鱼", "锅菜", "南瓜", "药品", "袋子(包)",              // 8
};

// "椅子" stands here at index 2 and also in weapons at index 1, which is item 101. A name alone
// therefore does not say which table an object belongs to, and a search through both tables gives
// a result that depends on which is searched first.
const std::array<const char*, 3> items = {"鞍马", "物品", "椅子"};

// Valid indices are 0 to 4, and 3 is "EarFlapsHat". The names are single words in mixed case, in
// the style of the object names in weapons22, so treat spelling and case as part of the data and
// not as display text that can be reworded.
const std::array<const char*, 5> hats = {"ArmyHat", "CapHat", "CowboyHat", "EarFlapsHat",
                                         "WinterHat"};

// A game week has five days and no weekend. Main::updateStatusText picks the entry with ((day % 5)
// + 5) % 5, where `day` counts from 0 while the line prints day + 1. With day = 7 the index is 2,
// so the line shows day 8 with "水". The added 5 keeps a negative day in range: -1 gives 4, "金".
// Both weekday tables must keep five entries, because the 5 is written out in that formula.
const std::array<const char*, 5> weekly = {"月", "火", "水", "木", "金"};
// Used by the status line when either Main::English or Main::Spanish is set, with the same index
// as weekly. For day = 4 under English alone the line begins "5 天(星期五) ", and Spanish puts "第 " in
// front of it. The brackets come from the caller, so the entries hold the bare weekday.
const std::array<const char*, 5> weeklyE = {"星期一", "星期二", "星期三", "星期四", "星期五"};

// Help hints: the same hint sits at the same index in every table that holds it.
const std::array<const char*, 81> help = {
    "席に座ると授業に参加できる",  // 0
    "授業を最後まで受けると知性が上がる",  // 1
    "購買部でお菓子やジュースが買える",  // 2
    "好きな人への評価が150を超えるとハートが出る",  // 3
    "お腹が空いたら何か食べよう",  // 4
    "トイレを我慢しすぎると大変なことになる",  // 5
    "友達にお菓子をあげると喜ばれる",  // 6
    "褒めると相手の評価が上がる",  // 7
    "悪口を言うと評価が下がる",  // 8
    "部活に入ると放課後に活動できる",  // 9
    "昼休みは食堂やカフェで過ごせる",  // 10
    "夜になると生徒たちは家に帰る",  // 11
    "ゾンビは時間ごとに増えていく",  // 12
    "ゾンビを倒すとミッションが進む",  // 13
    "武器を拾うとゾンビと戦える",  // 14
    "注射器でゾンビを人間に戻せる",  // 15
    "先生に見つかると捕まってしまう",  // 16
    "警察官は銃を持っている",  // 17
    "誰にも見られずに行動すれば通報されない",  // 18
    "保健室で怪我を治してもらえる",  // 19
    "眠くなったらベッドで休もう",  // 20
    "水の中では息が続かない",  // 21
    "プールでは泳ぐことができる",  // 22
    "エレベーターで上の階へ行ける",  // 23
    "バス停からバスに乗れる",  // 24
    "自転車に乗ると速く移動できる",  // 25
    "ミッションを達成するとお金がもらえる",  // 26
    "相手への評価が50を超えると「告白」できる",  // 27
    "恋人ができるとミッションが達成される",  // 28
    "恋人の前で他の人と仲良くすると怒られる",  // 29
    "電話でクラスメイトを呼び出せる",  // 30
    "連絡先を交換すると電話できる",  // 31
    "タイムラインで会話の記録が見られる",  // 32
    "設定で髪型や服を変えられる",  // 33
    "設定でゲームの速さを変えられる",  // 34
    "ゾンビの数は設定で変えられる",  // 35
    "雨の日は傘をさす生徒がいる",  // 36
    "体育の授業では体力測定がある",  // 37
    "校長先生は校長室にいる",  // 38
    "メイドさんは町で働いている",  // 39
    "猫を抱き上げることができる",  // 40
    "お金は購買部で使える",  // 41
    "焼却炉で物を燃やせる",  // 42
    "時限爆弾は時間がたつと爆発する",  // 43
    "地雷を踏むと爆発する",  // 44
    "盾でゾンビの攻撃を防げる",  // 45
    "マスクをすると顔を隠せる",  // 46
    "椅子を持ち上げて運べる",  // 47
    "ゾンビがいない日もある",  // 48
    "知性が100を超えるとミッションが達成される",  // 49
    "クラスメイトがゾンビを倒すとミッションが進む",  // 50
    "ゲームはセーブできる",  // 51
    "ロードすると朝に戻る",  // 52
    "チャットで他のプレイヤーと話せる",  // 53
    "他のプレイヤーの幽霊が見えることがある",  // 54
    "影の設定を変えると動作が軽くなる",  // 55
    "画質を下げると動作が軽くなる",  // 56
    "オートモードでは自動で歩く",  // 57
    "先生は死体を見つけると調べに来る",  // 58
    "見られると目撃者が先生に知らせる",  // 59
    "しゃがむと見つかりにくい",  // 60
    "走ると足音が大きくなる",  // 61
    "雪の日は地面が白くなる",  // 62
    "スキー場で滑ることができる",  // 63
    "友達と握手すると仲良くなれる",  // 64
    "抱きしめると相手が驚く",  // 65
    "ロッカーに荷物をしまえる",  // 66
    "かばんを持って登校しよう",  // 67
    "始業のチャイムが鳴ったら教室へ行こう",  // 68
    "放課後は自由に過ごせる",  // 69
    "夜の学校は危ない",  // 70
    "ゾンビに噛まれるとゾンビになる",  // 71
    "銃は弾がなくなったらリロードしよう",  // 72
    "ロケットランチャーは遠くまで届く",  // 73
    "カートに乗って移動できる",  // 74
    "ノートパソコンでネットが見られる",  // 75
    "ライターで火をつけられる",  // 76
    "アイテムは二つまで持てる",  // 77
    "部活のリーダーは部員をまとめている",  // 78
    "生徒会の役員は腕章をつけている",  // 79
    "毎日違う出来事が起こる",  // 80
};

// The text is Chinese although the name suggests Spanish; the Spanish hints are in HelpSpa_iOS. It
// has the same 81 rows as help, so an index that is valid in one is valid in the other. Numbers
// quoted in a hint are repeated in each language: hint 3 names 150 and hint 27 names 50 in every
// full table, so a changed threshold has to be edited in each of them.
const std::array<const char*, 81> HelpSpa = {
    "坐到座位上就能参加上课",  // 0
    "把课上到最后智力就会提高",  // 1
    "在小卖部可以买零食和饮料",  // 2
    "对喜欢的人的评价超过150就会出现爱心",  // 3
    "肚子饿了就吃点东西吧",  // 4
    "一直憋着不去厕所会出大事",  // 5
    "把零食送给朋友会让对方高兴",  // 6
    "表扬对方会提高对方的评价",  // 7
    "说坏话会降低评价",  // 8
    "加入社团后放学可以参加活动",  // 9
    "午休时间可以在食堂或咖啡厅度过",  // 10
    "到了晚上学生们会回家",  // 11
    "僵尸每小时都会增加",  // 12
    "打倒僵尸可以推进任务",  // 13
    "捡起武器就能和僵尸战斗",  // 14
    "用注射器可以把僵尸变回人类",  // 15
    "被老师发现就会被抓住",  // 16
    "警察带着枪",  // 17
    "不被任何人看见就不会被举报",  // 18
    "在保健室可以治疗伤口",  // 19
    "困了就到床上休息吧",  // 20
    "在水里憋不了太久的气",  // 21
    "在游泳池里可以游泳",  // 22
    "乘电梯可以去楼上",  // 23
    "可以在公交车站坐车",  // 24
    "骑自行车可以快速移动",  // 25
    "完成任务就能得到钱",  // 26
    "对对方的评价超过50就可以「告白」",  // 27
    "交到恋人就能完成任务",  // 28
    "在恋人面前和别人亲近会惹恋人生气",  // 29
    "用手机可以叫来同学",  // 30
    "交换联系方式后就可以打电话",  // 31
    "在时间线上可以看到对话记录",  // 32
    "在设置里可以更换发型和服装",  // 33
    "在设置里可以改变游戏速度",  // 34
    "僵尸的数量可以在设置里调整",  // 35
    "下雨天有的学生会打伞",  // 36
    "体育课上会进行体能测试",  // 37
    "校长在校长室里",  // 38
    "女仆在镇上工作",  // 39
    "可以把猫抱起来",  // 40
    "钱可以在小卖部使用",  // 41
    "在焚烧炉里可以烧东西",  // 42
    "定时炸弹过一段时间会爆炸",  // 43
    "踩到地雷就会爆炸",  // 44
    "用盾牌可以挡住僵尸的攻击",  // 45
    "戴上面罩可以遮住脸",  // 46
    "可以举起椅子搬走",  // 47
    "也有没有僵尸的日子",  // 48
    "智力超过100就能完成任务",  // 49
    "同班同学打倒僵尸可以推进任务",  // 50
    "游戏可以存档",  // 51
    "读档后时间会回到早上",  // 52
    "可以用聊天和其他玩家交谈",  // 53
    "有时能看到其他玩家的幽灵",  // 54
    "更改阴影设置可以让运行更流畅",  // 55
    "降低画质可以让运行更流畅",  // 56
    "自动模式下会自动行走",  // 57
    "老师发现尸体后会过来调查",  // 58
    "被看见的话目击者会告诉老师",  // 59
    "蹲下就不容易被发现",  // 60
    "跑步时脚步声会变大",  // 61
    "下雪天地面会变白",  // 62
    "可以在滑雪场滑雪",  // 63
    "和朋友握手可以增进感情",  // 64
    "拥抱对方会让对方吃惊",  // 65
    "可以把东西放进储物柜",  // 66
    "带着书包去上学吧",  // 67
    "上课铃响了就去教室吧",  // 68
    "放学后可以自由活动",  // 69
    "晚上的学校很危险",  // 70
    "被僵尸咬了就会变成僵尸",  // 71
    "枪没子弹了就换弹吧",  // 72
    "火箭发射器能打得很远",  // 73
    "可以坐手推车移动",  // 74
    "用笔记本电脑可以上网",  // 75
    "用打火机可以点火",  // 76
    "最多可以拿两件物品",  // 77
    "社团的负责人会带领社员",  // 78
    "学生会的干部戴着臂章",  // 79
    "每天都会发生不同的事情",  // 80
};

// The English hints end at 59, while help and HelpSpa go on to 80. An index drawn for one of those
// tables may not exist here: 65 is a valid hint there and past the end here. Draw or check the
// index against the size of the table that will be shown. New English hints continue at 60 with
// the translation of that same row, otherwise the shared numbering breaks.
const std::array<const char*, 60> helpE = {
    "Sit at your desk to join the lesson",  // 0
    "Stay until the end of a lesson to raise your intelligence",  // 1
    "Snacks and drinks are sold at the school shop",  // 2
    "Heartmark will appear if the rating for a favorite person exceeds 150",  // 3
    "Eat something when you get hungry",  // 4
    "Do not hold it too long: find a toilet in time",  // 5
    "Friends are pleased when you give them a snack",  // 6
    "Praise someone to raise their opinion of you",  // 7
    "Insults lower what others think of you",  // 8
    "Join a club to take part in after-school activities",  // 9
    "Spend the lunch break in the cafeteria or the cafe",  // 10
    "At night the students go home",  // 11
    "More zombies arrive every hour",  // 12
    "Defeating zombies moves your missions on",  // 13
    "Pick up a weapon to fight the zombies",  // 14
    "A syringe turns a zombie back into a human",  // 15
    "If a teacher sees you do wrong, you will be caught",  // 16
    "Police officers carry guns",  // 17
    "Nobody reports what nobody sees",  // 18
    "The nurse's office heals your wounds",  // 19
    "Rest in a bed when you are sleepy",  // 20
    "You cannot hold your breath for long under water",  // 21
    "You can swim in the pool",  // 22
    "Take the lift to reach the upper floor",  // 23
    "Catch the bus at the bus stop",  // 24
    "Ride a bike to get around faster",  // 25
    "Completing a mission earns you money",  // 26
    "Once your rating of someone exceeds 50 you can confess",  // 27
    "Finding a lover completes a mission",  // 28
    "Your lover gets angry if you flirt with others",  // 29
    "Use the phone to call a classmate",  // 30
    "Swap contacts with someone to phone them",  // 31
    "The timeline shows what was said",  // 32
    "Change your hair and clothes in the settings",  // 33
    "Change the game speed in the settings",  // 34
    "The number of zombies can be set in the settings",  // 35
    "On rainy days some students carry umbrellas",  // 36
    "Physical education includes a fitness check",  // 37
    "The principal is in the principal's office",  // 38
    "The maids work in town",  // 39
    "You can pick up the cat",  // 40
    "Spend your money at the school shop",  // 41
    "The incinerator burns what you put in it",  // 42
    "A time bomb goes off after a while",  // 43
    "Step on a mine and it explodes",  // 44
    "A shield blocks zombie attacks",  // 45
    "A face mask hides who you are",  // 46
    "You can lift a chair and carry it",  // 47
    "You can also start a day without zombies",  // 48
    "Raise your intelligence above 100 to complete a mission",  // 49
    "A classmate defeating a zombie counts for a mission",  // 50
    "You can save the game",  // 51
    "Loading a game takes the clock back to the morning",  // 52
    "Chat with other players online",  // 53
    "You may see the ghosts of other players",  // 54
    "Turning shadows off makes the game run lighter",  // 55
    "Lower quality makes the game run lighter",  // 56
    "In auto mode your character walks by itself",  // 57
    "Teachers come to look at any body they find",  // 58
    "Witnesses tell a teacher what they saw",  // 59
};

// The shorter Japanese and English selections are the first rows of the full tables.
const std::array<const char*, 35> help_iOS = firstRows<35>(help);
// Holds hints 0 to 40, ending with the one about picking up the cat. The rows point to the same
// literals as helpE, so rewording a hint there changes it here too. helpE consists of constant
// addresses and is ready before any start-up code runs, so this copy cannot meet an unfilled
// source. The copy itself may be made during start-up, so a static initialiser elsewhere should
// not count on its contents.
const std::array<const char*, 41> helpE_iOS = firstRows<41>(helpE);

// Written out in full rather than taken with firstRows, because HelpSpa holds Chinese and there is
// no longer Spanish table to select from. A change to one of hints 0 to 53 therefore has to be
// repeated here by hand. The length differs from the other two short tables, which have 35 and 41
// rows: index 50 is valid here but past the end of both, so a limit taken from one table must not
// be reused for another.
const std::array<const char*, 54> HelpSpa_iOS = {
    "Siéntate en tu pupitre para asistir a la clase",  // 0
    "Quédate hasta el final de la clase para subir tu inteligencia",  // 1
    "En la tienda de la escuela venden dulces y bebidas",  // 2
    "Aparece un corazón si la valoración de tu persona favorita supera 150",  // 3
    "Come algo cuando tengas hambre",  // 4
    "No aguantes demasiado: busca un baño a tiempo",  // 5
    "Tus amigos se alegran si les regalas un dulce",  // 6
    "Elogia a alguien para mejorar su opinión de ti",  // 7
    "Los insultos empeoran lo que piensan de ti",  // 8
    "Únete a un club para participar después de clase",  // 9
    "Pasa el recreo del almuerzo en el comedor o la cafetería",  // 10
    "Por la noche los alumnos vuelven a casa",  // 11
    "Cada hora llegan más zombis",  // 12
    "Derrotar zombis hace avanzar tus misiones",  // 13
    "Recoge un arma para luchar contra los zombis",  // 14
    "Una jeringa convierte a un zombi en humano",  // 15
    "Si un profesor te ve hacer algo malo, te atrapará",  // 16
    "Los policías llevan armas",  // 17
    "Nadie denuncia lo que nadie ve",  // 18
    "La enfermería cura tus heridas",  // 19
    "Descansa en una cama cuando tengas sueño",  // 20
    "Bajo el agua no aguantas mucho la respiración",  // 21
    "Puedes nadar en la piscina",  // 22
    "Toma el ascensor para subir de planta",  // 23
    "Toma el autobús en la parada",  // 24
    "Monta en bicicleta para moverte más rápido",  // 25
    "Completar una misión te da dinero",  // 26
    "Cuando tu valoración de alguien supera 50 puedes declararte",  // 27
    "Conseguir pareja completa una misión",  // 28
    "Tu pareja se enfada si coqueteas con otros",  // 29
    "Usa el teléfono para llamar a un compañero",  // 30
    "Intercambia contactos con alguien para llamarle",  // 31
    "La cronología muestra lo que se ha dicho",  // 32
    "Cambia tu peinado y tu ropa en los ajustes",  // 33
    "Cambia la velocidad del juego en los ajustes",  // 34
    "El número de zombis se ajusta en los ajustes",  // 35
    "Los días de lluvia algunos alumnos llevan paraguas",  // 36
    "En educación física hay una prueba de forma física",  // 37
    "El director está en su despacho",  // 38
    "Las doncellas trabajan en el pueblo",  // 39
    "Puedes coger al gato en brazos",  // 40
    "Gasta tu dinero en la tienda de la escuela",  // 41
    "El incinerador quema lo que metas dentro",  // 42
    "Una bomba de relojería explota al cabo de un rato",  // 43
    "Si pisas una mina, explota",  // 44
    "Un escudo bloquea los ataques de los zombis",  // 45
    "Una máscara oculta quién eres",  // 46
    "Puedes levantar una silla y llevarla",  // 47
    "También puedes empezar un día sin zombis",  // 48
    "Sube tu inteligencia por encima de 100 para completar una misión",  // 49
    "Si un compañero derrota a un zombi, cuenta para una misión",  // 50
    "Puedes guardar la partida",  // 51
    "Cargar una partida devuelve el reloj a la mañana",  // 52
    "Chatea con otros jugadores en línea",  // 53
};

// Given names in kana order. A new name goes at the end even though that breaks the order:
// inserted in the middle, it would shift every later row, and the given-name number 103 of
// character 2 in nameNo would then select what used to be row 102. Removing a row does the same in
// the other direction. The last valid index is 245, lower than that of the family names, so the
// two kinds of number cannot be exchanged.
const std::array<const char*, 246> lnames = {
    "あい", "あいこ", "あいな", "あいみ", "あいり", "あかね", "あかり", "あきよ", "あきら", "あけみ",  // 0
    "あさこ", "あさみ", "あやか", "あやこ", "あやみ", "あゆこ", "あゆち", "あゆみ", "あり", "ありさ",  // 10
    "ありな", "あんり", "いと", "いぶき", "うた", "えいこ", "えま", "えみ", "えみか", "えり",  // 20
    "えりか", "えりこ", "えりな", "かおり", "かおる", "かすみ", "かずみ", "かな", "かなえ", "かなこ",  // 30
    "かほ", "かりん", "きこ", "きぬこ", "きみえ", "きみこ", "きょうこ", "きよか", "きよこ", "きよみ",  // 40
    "ぎんとき", "くみこ", "くるみ", "けい", "けいこ", "けいな", "こう", "こころ", "ことえ", "このみ",  // 50
    "さえこ", "さち", "さちえ", "さちこ", "さちよ", "さつき", "さとみ", "さなこ", "さほ", "さやか",  // 60
    "さゆり", "さわこ", "さわみ", "しおり", "しき", "しずか", "しづか", "しの", "しょうこ", "すみこ",  // 70
    "せいな", "せつこ", "せりな", "そのこ", "そんみ", "たえこ", "たかみ", "ただこ", "ちあき", "ちえ",  // 80
    "ちえこ", "ちえみ", "ちか", "ちかこ", "ちづる", "ちはる", "ちひろ", "ちほ", "つぐみ", "つやこ",  // 90
    "てるみ", "とき", "ともえ", "ともか", "ともこ", "なお", "なおえ", "なおこ", "なおみ", "なつき",  // 100
    "なつこ", "なつみ", "なつめ", "なな", "ななこ", "なみ", "なみえ", "なみこ", "なるみ", "ねね",  // 110
    "のどか", "のりえ", "のりこ", "はつえ", "はなこ", "はる", "はるか", "はるな", "はるみ", "ひさえ",  // 120
    "ひとみ", "ひな", "ひなた", "ひろこ", "ひろみ", "ひろよ", "ふき", "ふさこ", "ふみか", "ふみこ",  // 130
    "べに", "まい", "まいこ", "まいな", "まお", "まかな", "まきこ", "まさえ", "まさみ", "まさよ",  // 140
    "ますみ", "まなみ", "まみ", "まみこ", "まや", "まゆこ", "まゆみ", "まり", "まりえ", "まりか",  // 150
    "まりこ", "まりな", "まりん", "みえ", "みお", "みおこ", "みか", "みかこ", "みき", "みきこ",  // 160
    "みく", "みさえ", "みさき", "みずえ", "みずほ", "みちえ", "みちほ", "みちよ", "みつえ", "みつこ",  // 170
    "みづき", "みどり", "みな", "みなみ", "みのり", "みほ", "みむ", "みや", "みやこ", "みゆき",  // 180
    "みよ", "みわ", "みわこ", "むつみ", "めぐみ", "もえこ", "もとこ", "もとみ", "もな", "もなみ",  // 190
    "ももこ", "やすえ", "やすこ", "やよい", "ゆい", "ゆうき", "ゆうこ", "ゆうみ", "ゆうり", "ゆか",  // 200
    "ゆかこ", "ゆかり", "ゆき", "ゆきえ", "ゆきこ", "ゆきの", "ゆきほ", "ゆずか", "ゆに", "ゆみ",  // 210
    "ゆみえ", "ゆり", "ゆりえ", "ゆりか", "ゆりな", "ようこ", "よしえ", "よしこ", "よしみ", "らな",  // 220
    "りえ", "りえこ", "りおん", "りさ", "りさこ", "りな", "りほ", "りょうか", "るいこ", "るみこ",  // 230
    "るりこ", "れいな", "れな", "わか", "わかこ", "わかよ",  // 240
};

// Each row is the Chinese form of the row with the same index in lnames: row 50 is "ぎんとき" there
// and "银时" here. One stored number thus gives the same person a name in either language. A row
// added to one table needs its partner in the other, and both sizes have to grow together.
// Different kana names may be written with similar characters here, so find a row by its index and
// not by its text.
const std::array<const char*, 246> lnamesE = {
    "爱", "爱子", "爱奈", "爱美", "爱理", "红音", "明里", "秋代", "秋良", "明美",  // 0
    "朝子", "朝美", "彩花", "绫子", "绫美", "亚由子", "亚由知", "亚由美", "有", "亚里沙",  // 10
    "亚里奈", "安利", "丝", "伊吹", "歌", "荣子", "绘麻", "绘美", "绘美香", "绘里",  // 20
    "绘里香", "绘里子", "绘里奈", "香织", "香", "霞", "和美", "加奈", "香奈惠", "加奈子",  // 30
    "加穗", "花凛", "纪子", "绢子", "君惠", "君子女士", "京子", "清佳", "清子", "清美",  // 40
    "银时", "久美子", "胡桃", "慧", "慧子", "慧奈", "光", "心", "言惠", "希美",  // 50
    "佐惠子", "幸", "幸惠", "幸子", "幸代", "五月", "里美", "纱奈子", "佐穗", "沙耶香",  // 60
    "小百合", "泽子", "泽美", "诗织", "四季", "静香", "静", "志乃", "祥子", "寿美子",  // 70
    "圣奈", "节子", "芹奈", "园子", "纯美", "妙子", "妙", "忠子", "千秋", "知惠",  // 80
    "知惠子", "知惠美", "千佳", "千佳子", "千鹤", "千春", "千广", "千穗", "鹤", "津屋子",  // 90
    "照美", "时", "友惠", "友香", "友子", "直", "直江", "直子", "直美", "夏树",  // 100
    "夏子", "夏美", "夏目", "奈奈", "奈奈子", "奈美", "奈美惠", "奈美子", "成美", "宁宁",  // 110
    "悠闲", "德江", "德子", "初江", "花子", "春", "遥", "春奈", "春美", "久惠",  // 120
    "瞳", "雏", "日向", "广子", "博美", "广代", "吹", "房江", "史美香", "史美子",  // 130
    "红", "舞", "舞子", "舞奈", "真央", "真加奈", "真纪子", "雅惠", "正美", "正代",  // 140
    "真澄美", "真波", "真美", "真美子", "真矢", "真由子", "真由美", "真理", "真理江", "真理香",  // 150
    "真理子", "真理奈", "真铃", "美惠", "美绪", "美绪子", "美香", "美香子", "美纪", "美纪子",  // 160
    "美久", "美佐惠", "美咲", "水惠", "水穗", "美知惠", "美知穗", "美知代", "光惠", "光子",  // 170
    "美月", "绿", "美奈", "南", "美野里", "美穗", "美舞", "美也", "美也子", "美雪",  // 180
    "美代", "美和", "美和子", "睦美", "惠美", "萌子", "元子", "元美", "萌奈", "萌波",  // 190
    "桃子", "安惠", "安子", "弥生", "结衣", "佑希", "优子", "优美", "优里", "由佳",  // 200
    "由佳子", "由加里", "雪", "雪惠", "雪子", "雪乃", "雪穗", "柚香", "由仁", "由美",  // 210
    "由美惠", "百合", "百合惠", "百合香", "百合奈", "阳子", "佳惠", "佳子", "佳美", "兰奈",  // 220
    "理惠", "理惠子", "莉音", "里沙", "里沙子", "里奈", "里穗", "凉香", "琉衣子", "留美子",  // 230
    "琉璃子", "铃奈", "玲奈", "若", "若子", "若代",  // 240
};

// Family names, with valid indices 0 to 302. Entries that look alike are separate rows on purpose
// of the numbering: "高橋" is 294 and "髙橋" is 297, written with a different first character, and
// character 5 uses 297. Merging such a pair would shift the rows behind it and change the names
// that stored numbers select. As fnamesE refers to this same array, any edit shows in both
// variants at once.
const std::array<const char*, 303> fnames = {
    "三上", "三好", "三木", "三浦", "上原", "中原", "中尾", "中山", "中島", "中嶋",  // 0
    "中川", "中松", "中澤", "中谷", "丸谷", "久保", "久保田", "井上", "仁田脇", "今井",  // 10
    "今川", "今村", "今津", "伊東", "伊賀上", "佐伯", "佐野", "八木", "内山", "内田",  // 20
    "内藤", "冨田", "前原", "前田", "北川", "北村", "十川", "千葉", "南", "原",  // 30
    "原田", "友利", "吉川", "吉村", "吉澤", "吉田", "吉越", "吉野", "唐澤", "國本",  // 40
    "土屋", "土志田", "土田", "坂井", "坂口", "坂田", "堀", "堀内", "堂本", "堤",  // 50
    "増渕", "増田", "大", "大塚", "大宅", "大山", "大川", "大曽根", "大村", "大森",  // 60
    "大河原", "大澤", "大濱", "大石", "大西", "大谷", "天野", "太田", "奥山", "奥村",  // 70
    "奥田", "奥野", "安井", "安富", "安澤", "安田", "安藤", "安部", "安食", "室山",  // 80
    "宮森", "宮田", "寺", "寺師", "寺田", "小井土", "小倉", "小南", "小島", "小崎",  // 90
    "小川", "小泉", "小笠原", "小西", "小野", "小野寺", "尾崎", "尾本", "屋比久", "山内",  // 100
    "山口", "山崎", "山川", "山根", "山田", "山辺", "岡本", "岡村", "岡部", "岩井",  // 110
    "岩田", "岸", "嵩下", "川上", "川崎", "川村", "工藤", "市川", "平山", "平根",  // 120
    "平田", "平野", "御園", "徳永", "戸崎", "戸田", "斎藤", "新川", "新庄", "日沼",  // 130
    "明石", "星", "星名", "星野", "服部", "木下", "木島", "木嶋", "木村", "本多",  // 140
    "本間", "杉浦", "李", "村山", "村松", "東", "松原", "松尾", "松山", "松岡",  // 150
    "松崎", "松本", "松永", "松浦", "林", "枝元", "柳谷", "柴田", "栗原", "根本",  // 160
    "桐谷", "桑名", "梅宮", "梅田", "森", "森下", "森山", "森川", "楯", "横山",  // 170
    "横田", "橋本", "武田", "水口", "水谷", "水野", "永井", "江上", "江口", "江川",  // 180
    "河合", "泉", "津田", "浜岡", "浮谷", "清水", "清重", "渡辺", "渡部", "湯山",  // 190
    "濱田", "瀬野尾", "熊谷", "片山", "片岡", "牛込", "牧野", "田代", "田口", "田島",  // 200
    "田村", "田森", "町", "町田", "登丸", "白井", "白坂", "白石", "眞木", "矢野",  // 210
    "石原", "石塚", "石川", "石橋", "石田", "砂山", "神田", "福島", "福田", "秋元",  // 220
    "秋山", "稲光", "稲垣", "稲木", "竹内", "竹平", "笠原", "篠原", "細川", "綱川",  // 230
    "美澤", "羽深", "老田", "芦川", "花坂", "花本", "茶谷", "荒川", "荒木", "菅野",  // 240
    "菊池", "蓮本", "蓮沼", "藤原", "藤田", "西", "西原", "西尾", "西岡", "西川",  // 250
    "西村", "西田", "谷", "谷口", "豊田", "貞永", "辻", "近田", "近藤", "遠藤",  // 260
    "酒井", "野口", "野崎", "野村", "野津", "野田", "金井", "金光", "鈴木", "長南",  // 270
    "長尾", "長川", "長根", "長沢", "関口", "関根", "阿部", "陶山", "青山", "青木",  // 280
    "飯", "馬場", "高原", "高山", "高橋", "高田", "高野", "髙橋", "鳥谷部", "黒川",  // 290
    "黒田", "齊田", "齋藤",  // 300
};

// The two family-name tables are the same in both variants.
const std::array<const char*, 303>& fnamesE = fnames;

// Two numbers per character: entry 2 * no is a row of fnames and entry 2 * no + 1 a row of lnames.
// Character 2, the player, has entries 4 and 5, which are 23 and 103. The order matters because
// the same number means different names by position: 134 is a family name at entry 18 and a given
// name at entry 25. Numbers above 245 fit only the family table. The table covers characters 0 to
// 58; character 59 would start at entry 118, past the end, although the per-character arrays have
// room for 70.
const std::array<int, 118> nameNo = {
    290, 235, 252, 108, 23, 103, 210, 216, 112, 80, 297, 121,  // characters 0-5
    22, 95, 199, 239, 24, 186, 134, 130, 101, 220, 256, 171,  // characters 6-11
    182, 134, 131, 3, 299, 96, 132, 34, 59, 177, 3, 219,  // characters 12-17
    45, 149, 213, 125, 87, 51, 268, 240, 270, 160, 119, 202,  // characters 18-23
    222, 155, 174, 243, 50, 36, 158, 222, 243, 114, 211, 206,  // characters 24-29
    190, 242, 118, 176, 69, 193, 114, 179, 242, 69, 2, 12,  // characters 30-35
    156, 198, 261, 221, 54, 89, 206, 71, 259, 11, 279, 166,  // characters 36-41
    26, 97, 4, 143, 43, 120, 44, 178, 88, 133, 100, 172,  // characters 42-47
    233, 140, 57, 132, 84, 203, 289, 126, 274, 15, 75, 190,  // characters 48-53
    11, 139, 70, 50, 300, 104, 193, 106, 12, 119,  // characters 54-58
};

// Laid out like nameNo, with two codes per character at 2 * no and 2 * no + 1 for characters 0 to
// 58. Character 5 has entries 10 and 11, which are 6 and 3. The codes used here run from 0 to 8,
// and the 8 occurs once, as the second code of character 56 at entry 113, so whatever is indexed
// with them needs at least nine entries. Adding a character means adding a full pair; a single
// value would shift everyone behind it by half a pair.
const std::array<int, 118> hairEyeColor = {
    3, 4, 7, 2, 0, 0, 2, 2, 1, 4, 6, 3,  // characters 0-5
    6, 5, 1, 3, 3, 2, 0, 2, 6, 5, 7, 2,  // characters 6-11
    1, 3, 2, 3, 0, 0, 4, 1, 5, 0, 3, 3,  // characters 12-17
    3, 3, 2, 2, 7, 0, 5, 4, 2, 0, 6, 0,  // characters 18-23
    3, 4, 2, 1, 3, 2, 2, 5, 7, 5, 4, 3,  // characters 24-29
    3, 1, 4, 2, 7, 4, 5, 2, 6, 5, 4, 2,  // characters 30-35
    4, 4, 7, 0, 3, 3, 1, 4, 1, 5, 2, 5,  // characters 36-41
    4, 2, 7, 3, 0, 2, 4, 3, 1, 3, 2, 4,  // characters 42-47
    3, 1, 2, 0, 3, 1, 2, 2, 2, 4, 3, 3,  // characters 48-53
    2, 4, 7, 1, 4, 8, 4, 1, 1, 4,  // characters 54-58
};

// A flat table of 25 missions with three strings each: the text at 3 * n and two numbers at 3 * n
// + 1 and 3 * n + 2. Mission 8 is at entries 24 to 26: "打倒一百只僵尸", "3000", "10". The numbers are
// stored as text and need converting before they are compared or added, since as strings "1000"
// sorts before "500". Rows 15, 17 and 20 have "0" in both number columns and hold their places, so
// that the missions after them keep their numbers.
const std::array<const char*, 75> missionJ = {
    "坐在自己的座位上", "500", "5",  // 0
    "上完整个课程；把课上到最后", "500", "5",  // 1
    "表扬某人", "500", "5",  // 2
    "在商店购买零食", "500", "5",  // 3
    "把零食给某人", "500", "5",  // 4
    "偷某人的零食", "1000", "10",  // 5
    "打倒一只僵尸", "500", "5",  // 6
    "打倒十只僵尸", "1000", "5",  // 7
    "打倒一百只僵尸", "3000", "10",  // 8
    "打倒两百只僵尸", "5000", "30",  // 9
    "同班同学打倒僵尸", "1000", "10",  // 10
    "把变成僵尸的同班同学变回人类", "1000", "10",  // 11
    "在不被任何人看见的情况下击败一个人", "500", "5",  // 12
    "在不被任何人看见的情况下击败五个人", "1000", "10",  // 13
    "在不被任何人看见的情况下击败三十个人", "2000", "20",  // 14
    "", "0", "0",  // 15
    "加入某个社团活动", "1000", "10",  // 16
    "", "0", "0",  // 17
    "表白", "1000", "30",  // 18
    "亲吻", "2000", "30",  // 19
    "空的", "0", "0",  // 20
    "交恋人", "2000", "30",  // 21
    "在恋人面前向其他人表白", "3000", "30",  // 22
    "在恋人面前拥抱朋友人", "3000", "30",  // 23
    "知性超过 100", "3000", "30",  // 24
};

// Has the same layout and mission numbers as missionJ, and its texts are Chinese as well. The two
// number columns agree with missionJ in all 25 rows, so a mission is worth the same whichever
// table is read; change a value in both places. Mission 24 asks for an intelligence above 100, the
// same limit that hint 49 names in the help tables, so the limit and those texts belong together.
const std::array<const char*, 75> missionE = {
    "坐在自己的座位上", "500", "5",  // 0
    "上完整个课程；把课上到最后", "500", "5",  // 1
    "表扬某人", "500", "5",  // 2
    "在商店购买零食", "500", "5",  // 3
    "把零食给某人", "500", "5",  // 4
    "偷某人的零食", "1000", "10",  // 5
    "打倒一只僵尸", "500", "5",  // 6
    "打倒十只僵尸", "1000", "5",  // 7
    "打倒一百只僵尸", "3000", "10",  // 8
    "打倒两百只僵尸", "5000", "30",  // 9
    "同班同学打倒僵尸", "1000", "10",  // 10
    "把变成僵尸的同班同学变回人类", "1000", "10",  // 11
    "在不被任何人看见的情况下击败一个人", "500", "5",  // 12
    "在不被任何人看见的情况下击败五个人", "1000", "10",  // 13
    "在不被任何人看见的情况下击败三十个人", "2000", "20",  // 14
    "", "0", "0",  // 15
    "加入某个社团活动", "1000", "10",  // 16
    "", "0", "0",  // 17
    "表白", "1000", "30",  // 18
    "亲", "2000", "30",  // 19
    "空的", "0", "0",  // 20
    "交恋人", "2000", "30",  // 21
    "在恋人面前向其他人表白", "3000", "30",  // 22
    "在恋人面前亲吻朋友人", "3000", "30",  // 23
    "知性超过 100", "3000", "30",  // 24
};

}  // namespace game::tables
