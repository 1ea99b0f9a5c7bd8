:start
Wait 3750
@10 = 1
Wait 100
