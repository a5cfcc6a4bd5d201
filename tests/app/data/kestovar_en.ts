<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Kestovar</name>
    <message>
        <source>종료</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>새 버전 %1 받기…</source>
        <translation>Get version %1…</translation>
    </message>
    <message>
        <source>연결 코드를 넣어 주세요</source>
        <translation>Enter the pairing code</translation>
    </message>
</context>
</TS>
