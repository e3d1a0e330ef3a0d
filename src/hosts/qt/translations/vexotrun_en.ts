<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ja_JP">
<context>
    <name>Vexo</name>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>WriteBack</source>
        <translation>Write Back</translation>
    </message>
    <message>
        <source>Phisical View</source>
        <translation>Physical View</translation>
    </message>
    <message>
        <source>方向キーは2468</source>
        <translation>Cursor Keys as 2468</translation>
    </message>
    <message>
        <source>方向キーは[00]135</source>
        <translation>Cursor Keys as [00]135</translation>
    </message>
    <message>
        <source>テンキー0は[00]にする</source>
        <translation>Keypad 0 as [00]</translation>
    </message>
    <message>
        <source>Infomation</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>OptionBoards</source>
        <translation>Option Boards</translation>
    </message>
    <message>
        <source>Keyboard…</source>
        <translation>Keyboard…</translation>
    </message>
    <message>
        <source>クロックを入力して下さい(1～100MHz)</source>
        <translation>Enter the clock (1-100 MHz)</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Version Infomation</source>
        <translation>Version Information</translation>
    </message>
    <message>
        <source>Cassette Tape Pich Control</source>
        <translation>Cassette Tape Pitch Control</translation>
    </message>
    <message>
        <source>Cassette tape Threshold</source>
        <translation>Cassette Tape Threshold</translation>
    </message>
    <message>
        <source>Vexo-Trun Option Card Infomation</source>
        <translation>Vexo-Trun Option Card Information</translation>
    </message>
    <message>
        <source>BOARD INFOMATION</source>
        <translation>BOARD INFORMATION</translation>
    </message>
    <message>
        <source>Maker Infomation</source>
        <translation>Maker Information</translation>
    </message>
    <message>
        <source>Use Flg</source>
        <translation>Use Flags</translation>
    </message>
    <message>
        <source>DLL Name</source>
        <translation>Library Name</translation>
    </message>
    <message>
        <source>テープの終わりに達しました</source>
        <translation>The end of the tape was reached.</translation>
    </message>
    <message>
        <source>No extention filename</source>
        <translation>The file name has no extension.</translation>
    </message>
    <message>
        <source>Unknown extention filename</source>
        <translation>The file name has an unknown extension.</translation>
    </message>
    <message>
        <source>FontFile Open Error</source>
        <translation>The font file cannot be opened.</translation>
    </message>
    <message>
        <source>DAT Open Error</source>
        <translation>The file cannot be opened.</translation>
    </message>
    <message>
        <source>Square Pixels</source>
        <translation>Square Pixels</translation>
    </message>
    <message>
        <source>4:3</source>
        <translation>4:3</translation>
    </message>
    <message>
        <source>ターボ	F11</source>
        <translation>Turbo	F11</translation>
    </message>
    <message>
        <source>スクリーンショット	F12</source>
        <translation>Screenshot	F12</translation>
    </message>
    <message>
        <source>スクリーンショット 1x</source>
        <translation>Screenshot 1x</translation>
    </message>
    <message>
        <source>スクリーンショットの保存先...</source>
        <translation>Screenshot Folder...</translation>
    </message>
    <message>
        <source>スクリーンショットの保存先</source>
        <translation>Screenshot Folder</translation>
    </message>
    <message>
        <source>Integer Scaling</source>
        <translation>Integer Scaling</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>Host keys for the keys of the %1 (KEY menu: %2)</source>
        <translation>Host keys for the keys of the %1 (KEY menu: %2)</translation>
    </message>
    <message>
        <source>cursor keys as cursor keys</source>
        <translation>cursor keys as cursor keys</translation>
    </message>
    <message>
        <source>Drop to load: %1</source>
        <translation>Drop to load: %1</translation>
    </message>
    <message>
        <source>Drop to insert: %1</source>
        <translation>Drop to insert: %1</translation>
    </message>
    <message>
        <source>Not a file Vexo-Trun loads: %1</source>
        <translation>Not a file Vexo-Trun loads: %1</translation>
    </message>
    <message>
        <source>Platform: %1</source>
        <translation>Platform: %1</translation>
    </message>
</context>
</TS>
