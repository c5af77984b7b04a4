-- Orders placed after a date, with their totals
select o.id, o.placed, sum(l.qty * l.price) as total
FROM orders o INNER JOIN lines l ON l.order_id = o.id
WHERE o.placed > '2024-01-01' and o.status <> "closed 42"
GROUP BY o.id, o.placed HAVING count(*) >= 3 ORDER BY total DESC;
/* A block comment 12
   spanning paragraphs */ UPDATE stock SET qty = qty - 5 WHERE sku = 'A-1';
# not a comment unless "#" comments are on
selection ASC DISTINCT ASCASCENDING RIGHT ROLLBACK ININT x^2+[y]
INSERT INTO t (a, b) VALUES (10, 0x1F); -- trailing note 7
